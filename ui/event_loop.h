// The program's run: start-up, the one event loop with its dispatch, and the shut-down.
#pragma once

#include "device/transfer.h"
#include "ui/window_events.h"

// Set by "Programm beenden" and by the window's close request; ends the loop.
extern bool quit_requested;
// The four work buffers, zero-filled at start-up and kept until shut-down; null outside.
extern WorkBuffers *work_buffers;

// Runs the handler of one event to its end.
void dispatch_event(const WindowEvent &event);
// Takes and dispatches events until quit_requested is set; at least one is always taken.
void run_event_loop();

// Initialises COM and the common controls, allocates the buffers, creates the window, applies
// the settings and shows the window. False when the window could not be created.
bool start_up();
// Stores the settings while the window still exists, then releases everything.
void shut_down();
// The whole run; the process's exit code, always 0.
int run_program();
