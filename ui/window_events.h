// What the event loop takes from the window system, one event at a time, and the window's own
// small behaviours: the port choice, the pattern fields' input filter and Tab/Shift+Tab.
#pragma once

#include <string>

#include <windows.h>

#include <cstdint>

#include "core/form.h"
#include "ui/main_window.h"

enum class EventKind : int32_t { menu_command, close_request, control };

// Control event types of our own. Notification codes are 16 bits wide, so these are distinct
// from every one of them.
inline constexpr int32_t event_focus = 0x10000;
inline constexpr int32_t event_focus_lost = 0x10001;

// id: the MenuCommand or the ControlId (unused for a close request); type: a control event's
// notification code or focus type.
struct WindowEvent {
  EventKind kind;
  int32_t id;
  int32_t type;
};

// Posted by an edit field to the main window when it gains or loses the focus: wParam its
// ControlId, lParam event_focus or event_focus_lost.
inline constexpr UINT focus_message = WM_APP + 1;

// Commands of the two keys taken before any control sees them; apart from every menu command
// and ControlId.
inline constexpr WORD command_focus_next = 100;
inline constexpr WORD command_focus_previous = 101;

// Blocks until the next event. While waiting, every window message is translated and dispatched,
// after Tab and Shift+Tab have been taken out for the main window. A WM_QUIT, which the program
// itself never posts, counts as a close request so that the settings are still stored.
WindowEvent wait_event();
// Forgets events not yet taken (at the window's end).
void discard_events();
// Drops the keyboard and mouse input queued for this thread. The window takes no input while an
// exchange with the device runs, but the platform queues it and would replay it afterwards: a
// second click on "Programmieren" would start a second upload, a queued Enter would close the
// box that follows.
void discard_input();

// The window procedure of the main window and the focus reporting of its edit fields.
LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void watch_edit_focus(HWND edit);
// The accelerator table of Tab and Shift+Tab.
HACCEL create_focus_keys();

enum class FocusDirection { forward, backward };
// Moves the focus among the active main window's enabled, visible tab-stop children, in the
// order Windows enumerates them, wrapping at both ends.
void move_focus(FocusDirection direction);

// Makes the port selected_port and checks its item of the port menu, the others not (none
// when the port is none of them).
void choose_port(const std::string &port);
// For MenuCommand 4 to 7: chooses that item's port.
void select_port(MenuCommand command);

// Reduces a pattern field's text to its characters "0" and "1" and puts the caret back where it
// stood, less one for every character removed.
void filter_pattern_field(ControlId id);
