// A visible window of another process that holds the foreground, for tests of what a process
// does when the foreground window is not its own:
//   foreground_process.exe READY_EVENT QUIT_EVENT
// Sets the named event READY_EVENT once its window is the foreground window, asks for nothing
// more then, and ends when QUIT_EVENT is set, or after a minute should the test that started it
// be gone.
#include <windows.h>

#include "tests/support/test_window_win32.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    return 2;
  }
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  if (ready == nullptr || quit == nullptr) {
    return 2;
  }
  HWND window = make_test_window("foreground process");
  bool held = false;
  const DWORD started = GetTickCount();
  while (GetTickCount() - started < 60000) {
    if (!held) {
      // Asked again until it holds: the window system may still be activating another window.
      SetForegroundWindow(window);
      held = GetForegroundWindow() == window;
      if (held) {
        SetEvent(ready);
      }
    }
    if (MsgWaitForMultipleObjects(1, &quit, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) {
      break;
    }
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DestroyWindow(window);
  CloseHandle(ready);
  CloseHandle(quit);
  return 0;
}
