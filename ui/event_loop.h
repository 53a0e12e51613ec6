// The program's run: start-up, the one event loop with its dispatch, and the shut-down.
#pragma once

#include "ui/window_events.h"

// Runs the handler of one event to its end.
void dispatch_event(WindowState &state, const WindowEvent &event);
// Takes and dispatches events until the state's quit_requested is set; at least one is always
// taken.
void run_event_loop(WindowState &state);

// Initialises COM and the common controls, allocates the buffers, creates the window, applies
// the settings and shows the window. False when the window could not be created.
bool start_up(WindowState &state);
// Stores the settings while the window still exists, then releases everything.
void shut_down(WindowState &state);
// The whole run, on a state that starts all zero and stays where it is until the run ends; the
// process's exit code, always 0.
int run_program(WindowState &state);
