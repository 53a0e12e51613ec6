/*
 * Records and closes the dialogs of one thread through a hook. watch_dialogs_begin installs
 * cbt_hook, which on the first activation of a dialog either calls the given handler or fills a
 * SeenBox through read_message_box and posts OK. The results gather in file-level variables that
 * each begin clears and watch_dialogs_end returns, so one watch runs at a time, and begin and end
 * must enclose the code that opens the dialogs.
 */
#include "tests/support/box_watcher_win32.h"

#include <algorithm>

namespace {

HHOOK hook = nullptr;
DialogHandler current_handler = nullptr;
void *current_context = nullptr;
std::vector<SeenBox> seen;
std::vector<HWND> handled;

std::string window_text(HWND window) {
  char buffer[1024] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

bool is_dialog(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return std::string(name) == "#32770";
}

struct Read {
  SeenBox *box;
};

BOOL CALLBACK read_child(HWND child, LPARAM param) {
  SeenBox &box = *reinterpret_cast<Read *>(param)->box;
  char name[64] = {};
  GetClassNameA(child, name, sizeof name);
  if (lstrcmpiA(name, "Static") != 0) {
    return TRUE;
  }
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if ((style & SS_TYPEMASK) == SS_ICON) {
    const auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    // A hidden or empty icon control counts as no icon, so box.icon keeps its initial none.
    if (icon == nullptr || (style & WS_VISIBLE) == 0) {
      return TRUE;
    }
    // LoadIcon returns a shared handle for a system icon, so comparing handles is enough to
    // identify it.
    if (icon == LoadIcon(nullptr, IDI_INFORMATION)) {
      box.icon = MessageIcon::information;
    } else if (icon == LoadIcon(nullptr, IDI_ERROR)) {
      box.icon = MessageIcon::error;
    } else {
      box.icon_known = false;
    }
  } else {
    const std::string text = window_text(child);
    // The first static control with text wins; later ones cannot overwrite it.
    if (!text.empty() && box.text.empty()) {
      box.text = text;
    }
  }
  return TRUE;
}

BOOL CALLBACK collect_enabled(HWND window, LPARAM param) {
  auto &box = *reinterpret_cast<SeenBox *>(param);
  if (IsWindowEnabled(window)) {
    box.enabled_windows.push_back(window);
  }
  return TRUE;
}

LRESULT CALLBACK cbt_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wparam);
    // Wine also reports here the activation of other processes' windows on the same desktop
    // (parallel tests): only this thread's own dialogs are read and closed.
    const bool own = GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
    if (own && is_dialog(window) &&
        std::find(handled.begin(), handled.end(), window) == handled.end()) {
      // Activation can recur for the same window. Entering it before the handler runs also keeps a
      // nested activation from handling it twice.
      handled.push_back(window);
      if (current_handler != nullptr) {
        current_handler(current_context, window);
      } else {
        SeenBox box = read_message_box(window);
        EnumThreadWindows(GetCurrentThreadId(), collect_enabled, reinterpret_cast<LPARAM>(&box));
        // The box itself is an enabled top-level window of this thread, so it is taken out again.
        box.enabled_windows.erase(
            std::remove(box.enabled_windows.begin(), box.enabled_windows.end(), window),
            box.enabled_windows.end());
        seen.push_back(box);
        // Posted, not sent: the box is still being activated and takes the command later from its
        // message loop.
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
    }
  }
  return CallNextHookEx(hook, code, wparam, lparam);
}

} // namespace

SeenBox read_message_box(HWND box) {
  SeenBox result{window_text(box), {}, MessageIcon::none, true, GetWindow(box, GW_OWNER), {}};
  Read r{&result};
  EnumChildWindows(box, read_child, reinterpret_cast<LPARAM>(&r));
  return result;
}

void watch_dialogs_begin(DialogHandler handler, void *context) {
  current_handler = handler;
  current_context = context;
  seen.clear();
  handled.clear();
  hook = SetWindowsHookExA(WH_CBT, cbt_hook, nullptr, GetCurrentThreadId());
}

std::vector<SeenBox> watch_dialogs_end() {
  if (hook != nullptr) {
    UnhookWindowsHookEx(hook);
    hook = nullptr;
  }
  current_handler = nullptr;
  return seen;
}
