#include "ui/window_events.h"

#include "files/settings.h"

#include <deque>
#include <vector>

namespace {

// Events recorded by the window procedure and not yet taken. One message can raise several
// (an edit field sends EN_UPDATE and EN_CHANGE while it handles one WM_CHAR), and handlers that
// set control texts raise more while the loop is busy.
std::deque<WindowEvent> pending;
// True while wait_event blocks in GetMessage, where sent messages are handled without GetMessage
// returning.
bool waiting = false;

// The edit fields' own procedures, by ControlId.
WNDPROC edit_procedures[control::count] = {};

void record(const WindowEvent &event) {
  pending.push_back(event);
  if (waiting && main_window.window != nullptr) {
    // Wakes GetMessage for an event raised by a message sent to us while it waits.
    PostMessageA(main_window.window, WM_NULL, 0, 0);
  }
}

ControlId edit_id(HWND edit) { return static_cast<ControlId>(GetDlgCtrlID(edit)); }

LRESULT CALLBACK edit_focus_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  const ControlId id = edit_id(edit);
  WNDPROC original = id >= 0 && id < control::count ? edit_procedures[id] : nullptr;
  if (original == nullptr) {
    return DefWindowProcA(edit, message, wparam, lparam);
  }
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
    // Posted, so that the loop sees it after the edit field has handled the focus change and
    // the click or key behind it.
    PostMessageA(GetParent(edit), focus_message, static_cast<WPARAM>(id),
                 message == WM_SETFOCUS ? event_focus : event_focus_lost);
  }
  return CallWindowProcA(original, edit, message, wparam, lparam);
}

struct Children {
  std::vector<HWND> all;
};

BOOL CALLBACK collect_child(HWND window, LPARAM param) {
  reinterpret_cast<Children *>(param)->all.push_back(window);
  return TRUE;
}

bool is_candidate(HWND window) {
  return IsWindowEnabled(window) && IsWindowVisible(window) &&
         (GetWindowLongA(window, GWL_STYLE) & WS_TABSTOP) != 0;
}

} // namespace

WindowEvent wait_event() {
  while (pending.empty()) {
    MSG msg{};
    waiting = true;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    waiting = false;
    if (got == 0 || got == -1) {
      return WindowEvent{EventKind::close_request, 0, 0};
    }
    if (main_window.window != nullptr && main_window.keys != nullptr &&
        TranslateAcceleratorA(main_window.window, main_window.keys, &msg) != 0) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  const WindowEvent event = pending.front();
  pending.pop_front();
  return event;
}

void discard_events() { pending.clear(); }

void discard_input() {
  struct Range {
    UINT first, last;
  };
  static constexpr Range input[] = {{WM_KEYFIRST, WM_KEYLAST},
                                    {WM_MOUSEFIRST, WM_MOUSELAST},
                                    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
  for (const Range &r : input) {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, r.first, r.last, PM_REMOVE | PM_NOYIELD)) {
    }
  }
}

LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
  case WM_COMMAND: {
    const WORD id = LOWORD(wparam);
    const WORD code = HIWORD(wparam);
    if (lparam != 0) {
      record(WindowEvent{EventKind::control, id, code});
    } else if (code == 1) {
      // An accelerator: only the two focus keys exist.
      if (id == command_focus_next) {
        move_focus(FocusDirection::forward);
      } else if (id == command_focus_previous) {
        move_focus(FocusDirection::backward);
      }
    } else if (code == 0) {
      record(WindowEvent{EventKind::menu_command, id, 0});
    }
    return 0;
  }
  case focus_message:
    record(WindowEvent{EventKind::control, static_cast<int32_t>(wparam),
                       static_cast<int32_t>(lparam)});
    return 0;
  case WM_CLOSE:
    // Ends here: the window is destroyed only at shut-down, after the settings are stored.
    record(WindowEvent{EventKind::close_request, 0, 0});
    return 0;
  default:
    return DefWindowProcA(window, message, wparam, lparam);
  }
}

void watch_edit_focus(HWND edit) {
  const ControlId id = edit_id(edit);
  if (id < 0 || id >= control::count) {
    return;
  }
  edit_procedures[id] = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_focus_procedure));
}

HACCEL create_focus_keys() {
  ACCEL keys[] = {
      {FVIRTKEY | FNOINVERT, VK_TAB, command_focus_next},
      {FVIRTKEY | FSHIFT | FNOINVERT, VK_TAB, command_focus_previous},
  };
  return CreateAcceleratorTableA(keys, 2);
}

void move_focus(FocusDirection direction) {
  HWND active = GetActiveWindow();
  if (active == nullptr || active != main_window.window) {
    return;
  }
  Children children;
  EnumChildWindows(active, collect_child, reinterpret_cast<LPARAM>(&children));
  std::vector<HWND> candidates;
  for (HWND w : children.all) {
    if (is_candidate(w)) {
      candidates.push_back(w);
    }
  }
  if (candidates.empty()) {
    return;
  }
  // The child of the active window that holds the focus, itself or through a child of its own.
  HWND focused = GetFocus();
  while (focused != nullptr && GetParent(focused) != active) {
    focused = IsChild(active, focused) ? GetParent(focused) : nullptr;
  }
  HWND target = nullptr;
  if (direction == FocusDirection::forward) {
    target = candidates.front();
    bool after = false;
    for (HWND w : children.all) {
      if (after && is_candidate(w)) {
        target = w;
        break;
      }
      after = after || w == focused;
    }
  } else {
    target = candidates.back();
    for (size_t i = 1; i < candidates.size(); ++i) {
      if (candidates[i] == focused) {
        target = candidates[i - 1];
      }
    }
  }
  SetFocus(target);
}

void choose_port(const std::string &port) {
  selected_port = port;
  for (MenuCommand c = menu_command::com1; c <= menu_command::com4; ++c) {
    set_menu_check(c, port == port_names[static_cast<size_t>(c - menu_command::com1)]);
  }
}

void select_port(MenuCommand command) {
  if (command >= menu_command::com1 && command <= menu_command::com4) {
    choose_port(port_names[static_cast<size_t>(command - menu_command::com1)]);
  }
}

void filter_pattern_field(ControlId id) {
  HWND field = id >= 0 && id < control::count ? main_window.controls[id] : nullptr;
  if (field == nullptr) {
    return;
  }
  DWORD end = 0;
  SendMessageA(field, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
  int32_t caret = static_cast<int32_t>(end);
  const std::string text = get_control_text(id);
  if (text.empty()) {
    return;
  }
  std::string kept;
  for (const char c : text) {
    if (c == '0' || c == '1') {
      kept.push_back(c);
    } else {
      --caret;
    }
  }
  set_control_text(id, kept);
  // A negative caret goes to the edit field unchanged; where it then stands is the field's own
  // behaviour.
  SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
}
