/*
 * begin_modal disables the thread's other usable windows and records them; end_modal enables
 * exactly those, so a window that was already disabled stays so.
 */
#include "ui/modal_win32.h"

namespace {

struct Collect {
  HWND foreground;
  std::vector<HWND> *disabled;
};

BOOL CALLBACK disable_one(HWND window, LPARAM param) {
  auto &c = *reinterpret_cast<Collect *>(param);
  if (window != c.foreground && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    c.disabled->push_back(window);
  }
  return TRUE;
}

} // namespace

ModalScope begin_modal() {
  ModalScope scope{nullptr, {}};
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  if (foreground != nullptr) {
    GetWindowThreadProcessId(foreground, &process);
  }
  // Without a foreground window process stays 0, which is not this process's identifier, and the
  // owner remains null.
  if (process == GetCurrentProcessId()) {
    scope.owner = foreground;
  }
  Collect c{foreground, &scope.disabled};
  EnumThreadWindows(GetCurrentThreadId(), disable_one, reinterpret_cast<LPARAM>(&c));
  return scope;
}

void end_modal(const ModalScope &scope) {
  for (HWND window : scope.disabled) {
    EnableWindow(window, TRUE);
  }
}
