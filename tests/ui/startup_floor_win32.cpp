// The least that zaft1.exe's window takes to show: the same manifest, COM and common controls,
// the same window with its controls and menu bar placed as zaft1.ini says, and nothing of the
// device or the pattern files. The start-up benchmark measures zaft1.exe against it. It ends
// when its window is asked to close, and leaves zaft1.ini as it was.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "ui/main_window.h"
#include "ui/settings.h"
#include "ui/window_events.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const bool com = SUCCEEDED(CoInitialize(nullptr));
  InitCommonControls();
  WindowState state{};
  if (!create_main_window(state, event_procedures)) {
    return 1;
  }
  sync_settings(state, SettingsDirection::load);
  show_main_window(state);
  while (wait_event(state).kind != EventKind::close_request) {
  }
  destroy_main_window(state);
  if (com) {
    CoUninitialize();
  }
  return 0;
}
