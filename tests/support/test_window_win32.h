// A plain top-level window for tests that need windows of their own beside the program's.
#pragma once

#include <windows.h>

inline HWND make_test_window(const char *title, bool visible = true) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZaftTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND w = CreateWindowExA(0, "ZaftTestWindow", title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (visible) {
    ShowWindow(w, SW_SHOWNORMAL);
  }
  return w;
}
