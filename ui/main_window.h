// The program's one window: its controls, its menu bar, the record of its state and the small set
// of operations through which the rest of the program reads and changes them. What the window
// does with its messages comes from the procedures it is made with.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "core/form.h"

// The window's controls besides the twelve fields, by their Win32 identifiers in creation order.
namespace control {
inline constexpr ControlId frame_presets = 0;
inline constexpr ControlId label_first = 1;
inline constexpr ControlId label_last = 10;
inline constexpr ControlId frame_pattern_ch1 = 11;
inline constexpr ControlId frame_pattern_ch2 = 12;
inline constexpr ControlId program_button = 25;
inline constexpr ControlId readout_button = 26;
inline constexpr int32_t count = 27;
} // namespace control

using MenuCommand = int32_t;

// Win32 command identifiers of the menu items.
namespace menu_command {
inline constexpr MenuCommand load = 1;
inline constexpr MenuCommand save = 2;
inline constexpr MenuCommand quit = 3;
inline constexpr MenuCommand com1 = 4;
inline constexpr MenuCommand com2 = 5;
inline constexpr MenuCommand com3 = 6;
inline constexpr MenuCommand com4 = 7;
} // namespace menu_command

// Commands of the two keys taken before any control sees them; apart from every menu command
// and ControlId.
inline constexpr WORD command_focus_next = 100;
inline constexpr WORD command_focus_previous = 101;

// Outer position at creation and the client size that the outer size is made for (before the
// menu bar takes its line out of it).
inline constexpr int32_t window_left = 254;
inline constexpr int32_t window_top = 14;
inline constexpr int32_t client_width = 500;
inline constexpr int32_t client_height = 490;
inline constexpr DWORD window_style = WS_CAPTION | WS_SYSMENU;

struct WorkBuffers; // device/transfer.h: the window only keeps them for the exchanges

// What the window's procedures record for the event loop, one event at a time.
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

// Everything the program keeps while its window is open, in one record: the window's handles,
// the events its procedures recorded and the loop has not yet taken, the chosen port and the
// run's own state. The window owns it: create_main_window hangs it on the window, where the
// window's procedures find it (window_state); it must stay where it is while the window exists.
struct WindowState {
  // Handles of the window, its controls (indexed by ControlId; null where creation failed), its
  // menu bar and the accelerator table of Tab and Shift+Tab. All null while no window exists.
  HWND window;
  std::array<HWND, control::count> controls;
  HMENU menu_bar;
  HACCEL keys;
  // The controls' font where the dialog font is too wide for their captions; null while they
  // have the dialog font, and while no window exists.
  HFONT font;
  // The edit fields' own procedures, by ControlId, on which the procedure in front of each
  // calls.
  std::array<WNDPROC, control::count> edit_procedures;
  // Events recorded by the window procedure and not yet taken. One message can raise several
  // (an edit field sends EN_UPDATE and EN_CHANGE while it handles one WM_CHAR), and handlers
  // that set control texts raise more while the loop is busy.
  std::deque<WindowEvent> pending;
  // True while wait_event blocks in GetMessage, where sent messages are handled without
  // GetMessage returning.
  bool waiting;
  // The serial port chosen in the menu "Schnittstelle": empty until the settings are applied,
  // then "COM1" to "COM4".
  std::string selected_port;
  // Set by "Programm beenden" and by the window's close request; ends the loop.
  bool quit_requested;
  // The four work buffers, zero-filled at start-up and kept until shut-down; null outside.
  WorkBuffers *work_buffers;
  // Whether start-up initialised COM, which shut-down then releases.
  bool com_initialised;
};

// The procedures the window is made with: the main window's, and one that is put in front of
// each edit field's own procedure, which it must call on (WindowState::edit_procedures). The
// window class keeps the procedure it was first registered with.
struct WindowProcedures {
  WNDPROC window;
  WNDPROC edit_field;
};

// Creates the hidden window and, once it exists, its controls with their limits, list items and
// initial values, then the menu bar and the focus keys; the window holds state from then on.
// False when the window could not be created; then nothing else was made.
bool create_main_window(WindowState &state, const WindowProcedures &procedures);
// Destroys the window with its controls and menu bar, and forgets the events not yet taken;
// nothing happens to a window when none exists. The port and the run's state stay.
void destroy_main_window(WindowState &state);
void show_main_window(const WindowState &state);
// The state that create_main_window hung on the window; null while the window is being created.
WindowState *window_state(HWND window);

// The number and pattern fields, where the operator types; not the lists, labels or buttons.
bool is_edit_field(ControlId id);

// The whole window text; for a drop-down list the selected item's text, "" when none.
std::string get_control_text(const WindowState &state, ControlId id);
void set_control_text(const WindowState &state, ControlId id, const std::string &text);
// -1 when no item is selected.
int32_t get_list_selection(const WindowState &state, ControlId id);
// "" when index names no item.
std::string get_list_item_text(const WindowState &state, ControlId id, int32_t index);
// An index that names no item leaves the list without a selection.
void set_list_selection(const WindowState &state, ControlId id, int32_t index);
// Sets or clears the item's check mark and leaves its other state bits as they are.
void set_menu_check(const WindowState &state, MenuCommand command, bool checked);

// The parameter form on the window's controls.
ParameterForm window_form(WindowState &state);
