// What the window makes of real messages: the events that wait_event gives, Tab and Shift+Tab
// through the accelerator table, and the port choice.
#include <string>

#include "tests/ui/window_fixture.h"

namespace {

using WindowEventsTest = WindowTest;

// Posts real mouse, key and command messages and checks what the window makes of them. Some tests
// collect the events through drain_events or wait_event and compare kind, id and type; others look
// at the focus, the field texts or the menu marks after the queue has been worked off. The events
// are not dispatched to the program's commands here, so the effects seen come from the window and
// its message handling.
bool has_event(const std::vector<WindowEvent> &events, EventKind kind, int32_t id, int32_t type) {
  for (const WindowEvent &e : events) {
    if (e.kind == kind && e.id == id && e.type == type) {
      return true;
    }
  }
  return false;
}

TEST_F(WindowEventsTest, MessagesBecomeEvents) {
  show();
  PostMessageA(state.window, WM_COMMAND, MAKEWPARAM(menu_command::com3, 0), 0);
  PostMessageA(state.window, WM_CLOSE, 0, 0);
  PostMessageA(control(control::program_button), BM_CLICK, 0, 0);
  post_chars(control(control::pattern_ch1), "1");
  const std::vector<WindowEvent> events = drain_events(state);
  // Guards the indexed checks below. The first two events must come in the order posted; the other
  // two are searched for, since clicking and typing can bring further events with them.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0].kind, EventKind::menu_command);
  EXPECT_EQ(events[0].id, menu_command::com3);
  EXPECT_EQ(events[1].kind, EventKind::close_request);
  EXPECT_TRUE(IsWindow(state.window)) << "a close request leaves the window alone";
  EXPECT_TRUE(has_event(events, EventKind::control, control::program_button, BN_CLICKED));
  EXPECT_TRUE(has_event(events, EventKind::control, control::pattern_ch1, EN_CHANGE));
}

DWORD WINAPI send_close_later(void *window) {
  // Gives the main thread time to be waiting inside wait_event when the message arrives.
  Sleep(100);
  SendMessageA(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

TEST_F(WindowEventsTest, AnEventSentWhileWaitingIsTakenAtOnce) {
  // Sent from another thread, the message is handled inside GetMessage; the event must still
  // come out without a further message.
  HANDLE sender = CreateThread(nullptr, 0, send_close_later, state.window, 0, nullptr);
  ASSERT_NE(sender, nullptr);
  const WindowEvent event = wait_event(state);
  EXPECT_EQ(event.kind, EventKind::close_request);
  // The sender ends once its SendMessage returns, which needs this thread to have handled the
  // close message. That happened inside wait_event, so waiting without a limit does not block.
  WaitForSingleObject(sender, INFINITE);
  CloseHandle(sender);
  drain_events(state);
}

TEST_F(WindowEventsTest, EditFieldsReportFocusAfterTheClickIsHandled) {
  show();
  HWND field = control(control::zero_duration_ch2);
  PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
  PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
  const std::vector<WindowEvent> first = drain_events(state);
  ASSERT_FALSE(first.empty());
  // The focus event has to be the last one: a select-all done on it would be lost if the click set
  // the caret afterwards.
  EXPECT_EQ(first.back().kind, EventKind::control);
  EXPECT_EQ(first.back().id, control::zero_duration_ch2);
  EXPECT_EQ(first.back().type, event_focus);
  EXPECT_EQ(GetFocus(), field);

  SetFocus(control(control::run_count));
  const std::vector<WindowEvent> second = drain_events(state);
  EXPECT_TRUE(has_event(second, EventKind::control, control::zero_duration_ch2, event_focus_lost));
  EXPECT_TRUE(has_event(second, EventKind::control, control::run_count, event_focus));
}

// Presses the key as the keyboard would deliver it to the focused window, with Shift held or not.
void press_tab(WindowState &state, bool shift) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The high bit marks a key as held down. A posted key message does not change the key state, so
  // Shift is set by hand and must stay set until drain_events has translated the Tab.
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(keys);
  HWND target = GetFocus();
  PostMessageA(target, WM_KEYDOWN, VK_TAB, 0x000F0001);
  PostMessageA(target, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC00F0001));
  drain_events(state);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
}

TEST_F(WindowEventsTest, TabAndShiftTabCycleThroughTheInputControls) {
  show();
  ASSERT_EQ(GetActiveWindow(), state.window);
  ASSERT_EQ(GetFocus(), state.window) << "no control has the focus after start";
  // The second lap shows the wrap from the last control to the first. Both laps end on the
  // read-out button, which is why the way back starts one id before it.
  for (int lap = 0; lap < 2; ++lap) {
    for (ControlId id = control::start_condition_ch1; id <= control::readout_button; ++id) {
      press_tab(state, false);
      ASSERT_EQ(GetFocus(), control(id)) << "forward to " << id;
    }
  }
  for (ControlId id = control::readout_button - 1; id >= control::start_condition_ch1; --id) {
    press_tab(state, true);
    ASSERT_EQ(GetFocus(), control(id)) << "backward to " << id;
  }
  press_tab(state, true);
  EXPECT_EQ(GetFocus(), control(control::readout_button)) << "Shift+Tab from 13 wraps to 26";
}

TEST_F(WindowEventsTest, ShiftTabWithoutAFocusedControlGoesToTheLast) {
  show();
  // The focus is still on the window itself here, so going backwards enters the cycle at its end.
  press_tab(state, true);
  EXPECT_EQ(GetFocus(), control(control::readout_button));
}

TEST_F(WindowEventsTest, TabNeverReachesAPatternField) {
  show();
  HWND field = control(control::pattern_ch1);
  SetFocus(field);
  // Puts a bare caret inside the text, where a tab character that got through would be inserted
  // and change the comparison below.
  SendMessageA(field, EM_SETSEL, 3, 3);
  press_tab(state, false);
  EXPECT_EQ(GetFocus(), control(control::pattern_ch2));
  EXPECT_EQ(get_control_text(state, control::pattern_ch1), "10101001101101100101010");
  SendMessageA(control(control::pattern_ch2), EM_SETSEL, 0, 0);
  press_tab(state, true);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(get_control_text(state, control::pattern_ch2), "10101001101101100101010");
}

TEST_F(WindowEventsTest, ControlTabAndPlainKeysAreNoFocusKeys) {
  show();
  HWND field = control(control::delay_ch2);
  SetFocus(field);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // With Control held, the Tab must not count as a focus key, so the focus stays where it was.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageA(field, WM_KEYDOWN, VK_TAB, 0x000F0001);
  drain_events(state);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(GetFocus(), field);
}

UINT checked(HWND window, MenuCommand command) {
  return GetMenuState(GetMenu(window), static_cast<UINT>(command), MF_BYCOMMAND) & MF_CHECKED;
}

TEST_F(WindowEventsTest, PortChoiceChecksOnlyThatPort) {
  // A mark is present from the start, so the first choice has to clear it. COM3 is chosen twice in
  // a row to show that choosing a port again keeps its mark instead of toggling it.
  set_menu_check(state, menu_command::com1, true);
  for (const MenuCommand c : {menu_command::com3, menu_command::com3, menu_command::com4,
                              menu_command::com1, menu_command::com2}) {
    select_port(state, c);
    EXPECT_EQ(state.selected_port, "COM" + std::to_string(c - 3));
    for (MenuCommand k = menu_command::com1; k <= menu_command::com4; ++k) {
      EXPECT_EQ(checked(state.window, k) != 0, k == c) << c << " " << k;
    }
  }
}

} // namespace
