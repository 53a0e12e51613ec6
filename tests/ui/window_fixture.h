// A fresh main window for each test, and the means to run its messages through the program's own
// wait_event as the event loop would.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/main_window.h"
#include "ui/window_events.h"

// A menu command that no item has; posted behind the messages of a test to see where they end.
inline constexpr WORD marker_command = 999;

// Takes events with wait_event until the messages posted so far, and those that their handling
// posts in turn, are used up, and hands each event to handle (when given). Gives the events.
template <typename Handle>
std::vector<WindowEvent> drain_events(WindowState &state, Handle handle) {
  std::vector<WindowEvent> seen;
  for (int round = 0; round < 20; ++round) {
    PostMessageA(state.window, WM_COMMAND, MAKEWPARAM(marker_command, 0), 0);
    const size_t before = seen.size();
    for (;;) {
      const WindowEvent event = wait_event(state);
      if (event.kind == EventKind::menu_command && event.id == marker_command) {
        break;
      }
      seen.push_back(event);
      handle(event);
    }
    MSG msg{};
    if (seen.size() == before && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      break;
    }
  }
  return seen;
}
inline std::vector<WindowEvent> drain_events(WindowState &state) {
  return drain_events(state, [](const WindowEvent &) {});
}

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitCommonControls();
    ASSERT_TRUE(create_main_window(state, event_procedures));
    // Setting the initial values raised events of the number fields; the tests start after them.
    drain_events(state);
  }
  void TearDown() override { destroy_main_window(state); }
  HWND control(ControlId id) const { return state.controls[static_cast<size_t>(id)]; }
  // Shown and active, as after start-up; the focus then rests on the window itself.
  void show() const {
    show_main_window(state);
    SetActiveWindow(state.window);
    SetFocus(state.window);
  }
  WindowState state{};
};

inline std::string class_of(HWND w) {
  char name[64] = {};
  GetClassNameA(w, name, sizeof name);
  return name;
}
inline std::string text_of(HWND w) {
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Text typed into a control as the keyboard would deliver it to the focused control, one WM_CHAR
// per character.
inline void post_chars(HWND target, const std::string &chars) {
  for (const char c : chars) {
    PostMessageA(target, WM_CHAR, static_cast<unsigned char>(c), 1);
  }
}

inline DWORD selection_start(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return start;
}
inline DWORD selection_end(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return end;
}
