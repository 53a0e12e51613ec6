/*
 * Turns window messages into a first-in, first-out queue of events that the program takes one at a
 * time. The window procedures run inside the message loop of wait_event and append to the pending
 * queue in WindowState, which wait_event empties from the front. Focus changes of edit fields take
 * a detour: they are posted to the main window and recorded when that message is dispatched. The
 * focus keys are acted on at once and leave no event. The remaining functions work directly on the
 * controls, the menu checks and the thread's message queue.
 */
#include "ui/window_events.h"

#include "files/settings.h"

#include <vector>

namespace {

void record(WindowState &state, const WindowEvent &event) {
  state.pending.push_back(event);
  if (state.waiting && state.window != nullptr) {
    // Wakes GetMessage for an event raised by a message sent to us while it waits.
    PostMessageA(state.window, WM_NULL, 0, 0);
  }
}

ControlId edit_id(HWND edit) { return static_cast<ControlId>(GetDlgCtrlID(edit)); }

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

// A nonzero lparam is the window handle of a control, so this test must come first: a control's
// notification code may also be 0 or 1, the values that mark a menu item or an accelerator below.
void handle_command(WindowState &state, HWND window, WPARAM wparam, LPARAM lparam) {
  const WORD id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (lparam != 0) {
    record(state, WindowEvent{EventKind::control, id, code});
  } else if (code == 1) {
    // An accelerator: only the two focus keys exist.
    if (id == command_focus_next) {
      move_focus(window, FocusDirection::forward);
    } else if (id == command_focus_previous) {
      move_focus(window, FocusDirection::backward);
    }
  } else if (code == 0) {
    record(state, WindowEvent{EventKind::menu_command, id, 0});
  }
}

} // namespace

WindowEvent wait_event(WindowState &state) {
  while (state.pending.empty()) {
    MSG msg{};
    // Set only around GetMessageA, which runs window procedures for sent messages without
    // returning. An event recorded during the dispatch below needs no wake-up, because the loop
    // condition is tested right after it.
    state.waiting = true;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    state.waiting = false;
    if (got == 0 || got == -1) {
      return WindowEvent{EventKind::close_request, 0, 0};
    }
    if (state.window != nullptr && state.keys != nullptr &&
        TranslateAcceleratorA(state.window, state.keys, &msg) != 0) {
      // The key has already been delivered as WM_COMMAND; dispatching it too would handle it
      // twice.
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  const WindowEvent event = state.pending.front();
  state.pending.pop_front();
  return event;
}

void discard_input() {
  struct Range {
    UINT first, last;
  };
  static constexpr Range input[] = {{WM_KEYFIRST, WM_KEYLAST},
                                    {WM_MOUSEFIRST, WM_MOUSELAST},
                                    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};
  // The filters leave other messages, such as painting and posted focus reports, in the queue, and
  // events already in pending stay there.
  for (const Range &r : input) {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, r.first, r.last, PM_REMOVE | PM_NOYIELD)) {
    }
  }
}

LRESULT CALLBACK main_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowState *state = window_state(window);
  if (state == nullptr) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  switch (message) {
  case WM_COMMAND:
    handle_command(*state, window, wparam, lparam);
    return 0;
  case focus_message:
    // Has the same shape as a control's own notification: the field's id, with the focus code in
    // place of the notification code.
    record(*state, WindowEvent{EventKind::control, static_cast<int32_t>(wparam),
                               static_cast<int32_t>(lparam)});
    return 0;
  case WM_CLOSE:
    // Ends here: the window is destroyed only at shut-down, after the settings are stored.
    record(*state, WindowEvent{EventKind::close_request, 0, 0});
    return 0;
  default:
    return DefWindowProcA(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK edit_focus_procedure(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  const ControlId id = edit_id(edit);
  const WindowState *state = window_state(GetParent(edit));
  // The range test guards the array index; an id outside it, or a missing state, leads to the
  // default procedure.
  WNDPROC original = state != nullptr && id >= 0 && id < control::count
                         ? state->edit_procedures[static_cast<size_t>(id)]
                         : nullptr;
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

void move_focus(HWND window, FocusDirection direction) {
  HWND active = GetActiveWindow();
  if (active == nullptr || active != window) {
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
  // Climbs to the direct child of the active window; ends with null if the focus is on the window
  // itself or outside it.
  while (focused != nullptr && GetParent(focused) != active) {
    focused = IsChild(active, focused) ? GetParent(focused) : nullptr;
  }
  HWND target = nullptr;
  if (direction == FocusDirection::forward) {
    target = candidates.front();
    bool after = false;
    // Walks all children, not just the candidates, so a focused child that is no candidate still
    // marks the starting place. With nothing found after it, the first candidate stays the target.
    for (HWND w : children.all) {
      if (after && is_candidate(w)) {
        target = w;
        break;
      }
      after = after || w == focused;
    }
  } else {
    target = candidates.back();
    // Starts at 1 because the first candidate has no predecessor: for it, or for a focus that is
    // no candidate, the last one stays the target.
    for (size_t i = 1; i < candidates.size(); ++i) {
      if (candidates[i] == focused) {
        target = candidates[i - 1];
      }
    }
  }
  SetFocus(target);
}

void choose_port(WindowState &state, const std::string &port) {
  state.selected_port = port;
  for (MenuCommand c = menu_command::com1; c <= menu_command::com4; ++c) {
    set_menu_check(state, c, port == port_names[static_cast<size_t>(c - menu_command::com1)]);
  }
}

void select_port(WindowState &state, MenuCommand command) {
  if (command >= menu_command::com1 && command <= menu_command::com4) {
    // Menu items and port names run in parallel: command 6 is the third item and gives index 2.
    choose_port(state, port_names[static_cast<size_t>(command - menu_command::com1)]);
  }
}

void filter_pattern_field(const WindowState &state, ControlId id) {
  HWND field = id >= 0 && id < control::count ? state.controls[static_cast<size_t>(id)] : nullptr;
  if (field == nullptr) {
    return;
  }
  DWORD end = 0;
  // Read before the text is replaced, since that would lose the position. With a selection, its
  // end counts as the caret.
  SendMessageA(field, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
  int32_t caret = static_cast<int32_t>(end);
  const std::string text = get_control_text(state, id);
  if (text.empty()) {
    return;
  }
  std::string kept;
  for (const char c : text) {
    if (c == '0' || c == '1') {
      kept.push_back(c);
    } else {
      // For "10x1" with the caret at 3, the x is dropped, leaving "101" and the caret at 2.
      --caret;
    }
  }
  set_control_text(state, id, kept);
  // A negative caret goes to the edit field unchanged; where it then stands is the field's own
  // behaviour.
  SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(caret), static_cast<LPARAM>(caret));
}
