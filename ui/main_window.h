// The program's one window: its controls, its menu bar and the small set of operations through
// which the rest of the program reads and changes them.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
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

// Outer position at creation and the client size that the outer size is made for (before the
// menu bar takes its line out of it).
inline constexpr int32_t window_left = 254;
inline constexpr int32_t window_top = 14;
inline constexpr int32_t client_width = 500;
inline constexpr int32_t client_height = 490;
inline constexpr DWORD window_style = WS_CAPTION | WS_SYSMENU;

// Handles of the window, its controls (indexed by ControlId; null where creation failed) and
// its menu bar. All null while no window exists.
struct MainWindow {
  HWND window;
  std::array<HWND, control::count> controls;
  HMENU menu_bar;
  HACCEL keys; // Tab and Shift+Tab
};
extern MainWindow main_window;

// The serial port chosen in the menu "Schnittstelle": empty until the settings are applied,
// then "COM1" to "COM4".
extern std::string selected_port;

// Creates the hidden window and, once it exists, its controls with their limits, list items and
// initial values, then the menu bar. False when the window could not be created; then nothing
// else was made.
bool create_main_window();
// Destroys the window with its controls and menu bar; nothing happens when none exists.
void destroy_main_window();
void show_main_window();

// The whole window text; for a drop-down list the selected item's text, "" when none.
std::string get_control_text(ControlId id);
void set_control_text(ControlId id, const std::string &text);
// -1 when no item is selected.
int32_t get_list_selection(ControlId id);
// "" when index names no item.
std::string get_list_item_text(ControlId id, int32_t index);
// An index that names no item leaves the list without a selection.
void set_list_selection(ControlId id, int32_t index);
// Sets or clears the item's check mark and leaves its other state bits as they are.
void set_menu_check(MenuCommand command, bool checked);

// The parameter form on the window's controls.
ParameterForm window_form();
