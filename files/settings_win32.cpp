#include "files/settings.h"

#include <windows.h>

#include <cstring>

#include "core/text.h"
#include "files/profile.h"
#include "ui/main_window.h"

namespace {

constexpr const char *settings_file_name = "zaft1.ini";
// A stored coordinate is used only while this much of the window would stay on the primary
// display.
constexpr int32_t visible_margin = 200;

void load_settings(const std::string &path, int32_t screen_width, int32_t screen_height) {
  int32_t x = text_to_int(read_profile_string("Fenster", "X", path));
  int32_t y = text_to_int(read_profile_string("Fenster", "Y", path));
  RECT client{};
  GetClientRect(main_window.window, &client);
  // The client area lies below the menu bar; its line counts to the window's inner height.
  const int32_t inner_width = client.right - client.left;
  const int32_t inner_height = client.bottom - client.top + GetSystemMetrics(SM_CYMENU);
  if (x < 0 || x > screen_width - visible_margin) {
    x = (screen_width - inner_width) / 2;
  }
  if (y < 0 || y > screen_height - visible_margin) {
    y = (screen_height - inner_height) / 2;
  }
  SetWindowPos(main_window.window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  for (MenuCommand c = menu_command::com1; c <= menu_command::com4; ++c) {
    set_menu_check(c, false);
  }
  selected_port = text_upper(read_profile_string("Kommunikation", "COM", path));
  static const char *const ports[] = {"COM1", "COM2", "COM3", "COM4"};
  for (MenuCommand c = menu_command::com1; c <= menu_command::com4; ++c) {
    if (selected_port == ports[c - menu_command::com1]) {
      set_menu_check(c, true);
      return;
    }
  }
  selected_port = "COM1";
  set_menu_check(menu_command::com1, true);
}

void store_settings(const std::string &path) {
  // Without a window there is no position to store, and the port was never loaded: writing
  // would replace the operator's settings with nothing.
  if (main_window.window == nullptr) {
    return;
  }
  RECT outer{};
  GetWindowRect(main_window.window, &outer);
  write_profile_string("Fenster", "X", int_to_text(outer.left), path);
  write_profile_string("Fenster", "Y", int_to_text(outer.top), path);
  write_profile_string("Kommunikation", "COM", selected_port, path);
}

} // namespace

std::string program_directory() {
  char name[260] = {};
  GetModuleFileNameA(nullptr, name, sizeof name);
  std::string path(name, strnlen(name, sizeof name));
  const size_t last = path.find_last_of("\\/");
  path = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  if (path.empty() || path.back() != '\\') {
    path.push_back('\\');
  }
  return path;
}

void sync_settings(SettingsDirection direction) {
  const std::string path = program_directory() + settings_file_name;
  // The primary display in its current mode, asked afresh each time.
  const int32_t width = GetSystemMetrics(SM_CXSCREEN);
  const int32_t height = GetSystemMetrics(SM_CYSCREEN);
  if (direction == SettingsDirection::load) {
    load_settings(path, width, height);
  } else {
    store_settings(path);
  }
}
