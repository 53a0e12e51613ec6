// What the event loop takes from the window system, one event at a time, and the window's own
// small behaviours: the port choice, the pattern fields' input filter and Tab/Shift+Tab.
#pragma once

#include <windows.h>

#include <string>

#include "core/form.h"
#include "ui/main_window.h"

// Posted by an edit field to the main window when it gains or loses the focus: wParam its
// ControlId, lParam event_focus or event_focus_lost.
inline constexpr UINT focus_message = WM_APP + 1;

// Blocks until the next event. While waiting, every window message is translated and dispatched,
// after Tab and Shift+Tab have been taken out for the main window. A WM_QUIT, which the program
// itself never posts, counts as a close request so that the settings are still stored.
WindowEvent wait_event(WindowState &state);
// Drops the keyboard and mouse input queued for this thread. The window takes no input while an
// exchange with the device runs, but the platform queues it and would replay it afterwards: a
// second click on "Programmieren" would start a second upload, a queued Enter would close the
// box that follows.
void discard_input();

// The window procedure of the main window, which records its events in the window's state, and
// the one in front of each edit field, which reports the field's focus.
LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK edit_focus_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam);
// The window made with these gives its events to wait_event.
inline constexpr WindowProcedures event_procedures{main_window_procedure, edit_focus_procedure};

enum class FocusDirection { forward, backward };
// Moves the focus among the window's enabled, visible tab-stop children, in the order Windows
// enumerates them, wrapping at both ends; only while the window is the active one.
void move_focus(HWND window, FocusDirection direction);

// Makes the port the selected one and checks its item of the port menu, the others not (none
// when the port is none of them).
void choose_port(WindowState &state, const std::string &port);
// For MenuCommand 4 to 7: chooses that item's port.
void select_port(WindowState &state, MenuCommand command);

// Reduces a pattern field's text to its characters "0" and "1" and puts the caret back where it
// stood, less one for every character removed.
void filter_pattern_field(const WindowState &state, ControlId id);
