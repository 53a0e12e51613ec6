#include "ui/settings.h"

#include <windows.h>

#include "files/settings.h"
#include "ui/window_events.h"

namespace {

// A stored coordinate is used only while this much of the window would stay on the primary
// display.
constexpr int32_t visible_margin = 200;

void load_settings(WindowState &state, const std::string &path, int32_t screen_width,
                   int32_t screen_height) {
  const AppSettings stored = read_settings(path);
  int32_t x = stored.x;
  int32_t y = stored.y;
  RECT client{};
  GetClientRect(state.window, &client);
  // The client area lies below the menu bar; its line counts to the window's inner height.
  const int32_t inner_width = client.right - client.left;
  const int32_t inner_height = client.bottom - client.top + GetSystemMetrics(SM_CYMENU);
  if (x < 0 || x > screen_width - visible_margin) {
    x = (screen_width - inner_width) / 2;
  }
  if (y < 0 || y > screen_height - visible_margin) {
    y = (screen_height - inner_height) / 2;
  }
  SetWindowPos(state.window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  choose_port(state, stored.port);
}

void store_settings(const WindowState &state, const std::string &path) {
  // Without a window there is no position to store, and the port was never loaded: writing
  // would replace the operator's settings with nothing.
  if (state.window == nullptr) {
    return;
  }
  RECT outer{};
  GetWindowRect(state.window, &outer);
  write_settings(path, AppSettings{outer.left, outer.top, state.selected_port});
}

} // namespace

void sync_settings(WindowState &state, SettingsDirection direction) {
  const std::string path = settings_path();
  // The primary display in its current mode, asked afresh each time.
  const int32_t width = GetSystemMetrics(SM_CXSCREEN);
  const int32_t height = GetSystemMetrics(SM_CYSCREEN);
  if (direction == SettingsDirection::load) {
    load_settings(state, path, width, height);
  } else {
    store_settings(state, path);
  }
}
