// The event loop on real messages: the pattern filter on real typing and pasting, the select-all
// on focus, the dispatch to the commands, and the program's start and end with its settings.
#include <cstdio>
#include <string>

#include "device/transfer.h"
#include "files/profile.h"
#include "files/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/window_fixture.h"
#include "ui/event_loop.h"
#include "ui/settings.h"

namespace {

// Drives the event loop with real window messages and then checks the controls, the state and the
// settings file. The first group of tests shares the fixture's window: a test posts or sends
// messages, dispatch_all takes the resulting events and hands them to dispatch_event, and texts,
// selections and the chosen port are read back. The second group makes its own window through
// start_up or run_program, ends it with shut_down and reads the file. Posted messages have no
// effect until the queue is worked off, so checks come after dispatch_all or run_event_loop.
void dispatch_all(WindowState &state) {
  drain_events(state, [&state](const WindowEvent &e) { dispatch_event(state, e); });
}

using EventLoopTest = WindowTest;

// Puts text on the clipboard and pastes it into the field, as Ctrl+V would.
bool paste(HWND field, const std::string &text) {
  // The field's parent opens the clipboard, because EmptyClipboard hands ownership to the window
  // that opened it and SetClipboardData needs an owner.
  if (!OpenClipboard(GetParent(field))) {
    return false;
  }
  EmptyClipboard();
  // The clipboard wants movable memory, and CF_TEXT ends with a null character, hence the extra
  // byte. Once SetClipboardData succeeds, the memory belongs to the system and must not be freed
  // here.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  char *bytes = static_cast<char *>(GlobalLock(memory));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, bytes);
  GlobalUnlock(memory);
  const bool put = SetClipboardData(CF_TEXT, memory) != nullptr;
  // Closed before the paste is handled, since the edit control has to open the clipboard itself.
  CloseClipboard();
  if (put) {
    PostMessageA(field, WM_PASTE, 0, 0);
  }
  return put;
}

// The caret goes back by the number of characters removed, wherever they stood. Pasting "1a0b"
// behind "01" gives "011a0b" with the caret at 6; two letters go, which leaves "0110" and 4.
// Typing 0 at position 1 of "0111ab" gives "00111ab" with the caret at 2; the two letters behind
// it go as well, so it ends at 0.
TEST_F(EventLoopTest, PatternFilterKeepsZerosAndOnesAndMovesTheCaretBack) {
  struct Case {
    const char *name;
    const char *before;
    int caret;
    const char *typed; // as WM_CHAR, nullptr: pasted
    const char *pasted;
    const char *after;
    DWORD caret_after;
  };
  const Case cases[] = {
      {"a 2 typed inside", "0101", 2, "2", nullptr, "0101", 2},
      {"a 1 typed inside", "0101", 2, "1", nullptr, "01101", 3},
      {"a paste at the end", "01", 2, nullptr, "1a0b", "0110", 4},
      {"a line break is two characters", "0110", 2, "\r", nullptr, "0110", 2},
      {"a paste of letters only", "", 0, nullptr, "abc", "", 0},
      {"characters behind the caret count", "0111ab", 1, "0", nullptr, "00111", 0},
      {"deleting the last character", "1", 1, "\b", nullptr, "", 0},
  };
  show();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (ControlId id : {control::pattern_ch1, control::pattern_ch2}) {
      HWND field = control(id);
      set_control_text(state, id, c.before);
      SetFocus(field);
      // Works off the focus event before the caret is placed: that event selects the whole text
      // and would undo an earlier EM_SETSEL.
      dispatch_all(state);
      SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(c.caret), c.caret);
      if (c.typed != nullptr) {
        post_chars(field, c.typed);
      } else {
        ASSERT_TRUE(paste(field, c.pasted));
      }
      dispatch_all(state);
      EXPECT_EQ(get_control_text(state, id), c.after) << id;
      EXPECT_EQ(selection_start(field), c.caret_after) << id;
      EXPECT_EQ(selection_end(field), c.caret_after) << id;
    }
  }
}

// The filter cases above rely on this, as their "0111ab" has to stand in the field unfiltered
// before the key arrives.
TEST_F(EventLoopTest, TextTheProgramSetsIsNotFiltered) {
  show();
  set_control_text(state, control::pattern_ch1, "12ab 3");
  dispatch_all(state);
  EXPECT_EQ(get_control_text(state, control::pattern_ch1), "12ab 3");
}

TEST_F(EventLoopTest, FocusedEditFieldsSelectTheirWholeText) {
  show();
  HWND number_field = control(control::delay_ch1);
  set_control_text(state, control::delay_ch1, "4711");
  // The click puts the caret under the mouse, so the whole text stays selected only if the
  // select-all runs after the click has been handled.
  PostMessageA(number_field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
  PostMessageA(number_field, WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
  dispatch_all(state);
  ASSERT_EQ(GetFocus(), number_field);
  EXPECT_EQ(selection_start(number_field), 0u);
  EXPECT_EQ(selection_end(number_field), 4u);
  post_chars(number_field, "9");
  dispatch_all(state);
  EXPECT_EQ(get_control_text(state, control::delay_ch1), "9") << "the next digit replaces the text";

  // Reached by Tab, a pattern field selects all too.
  SetFocus(control(control::run_count));
  dispatch_all(state);
  PostMessageA(control(control::run_count), WM_KEYDOWN, VK_TAB, 0x000F0001);
  dispatch_all(state);
  HWND pattern_field = control(control::pattern_ch1);
  ASSERT_EQ(GetFocus(), pattern_field);
  EXPECT_EQ(selection_start(pattern_field), 0u);
  // 23 is the length of the pattern that a new window shows in this field.
  EXPECT_EQ(selection_end(pattern_field), 23u);
}

TEST_F(EventLoopTest, PortMenuAndProgrammingAreDispatched) {
  show();
  PostMessageA(state.window, WM_COMMAND, MAKEWPARAM(menu_command::com3, 0), 0);
  dispatch_all(state);
  EXPECT_EQ(state.selected_port, "COM3");

  // Programming cleans the pattern fields first, whether or not the port can be opened; a port
  // that is no serial port keeps the test short.
  state.selected_port = "NUL";
  WorkBuffers buffers{};
  state.work_buffers = &buffers;
  set_control_text(state, control::pattern_ch1, "1203 9x41");
  PostMessageA(control(control::program_button), BM_CLICK, 0, 0);
  dispatch_all(state);
  // The buffers are local to this test, so the state must not keep pointing at them.
  state.work_buffers = nullptr;
  // The digits 2, 3, 9 and 4 go while the space and the x stay; the filter on typing takes letters
  // out too.
  EXPECT_EQ(get_control_text(state, control::pattern_ch1), "10 x1");
}

TEST_F(EventLoopTest, TheLoopTakesAtLeastOneEvent) {
  // A loop that tested this flag first would return with the message still queued. COM4 in the
  // state shows that an event is dispatched before the flag counts.
  state.quit_requested = true;
  PostMessageA(state.window, WM_COMMAND, MAKEWPARAM(menu_command::com4, 0), 0);
  run_event_loop(state);
  EXPECT_EQ(state.selected_port, "COM4");
  state.quit_requested = false;
  drain_events(state);
}

// The whole run from start-up to shut-down, with the settings file beside this test program.
class LifecycleTest : public ::testing::Test {
protected:
  void SetUp() override { std::remove(path().c_str()); }
  void TearDown() override {
    // Shutting down stores the settings while a window exists, so the file is removed afterwards.
    // Some tests have already shut down by now, which means that a second call must work on a
    // state without a window.
    shut_down(state);
    std::remove(path().c_str());
  }
  static std::string path() { return program_directory() + "zaft1.ini"; }
  static void write(const std::string &content) { ASSERT_TRUE(write_bytes(path(), content)); }
  static std::string read() { return read_bytes(path()); }
  WindowState state{};
};

TEST_F(LifecycleTest, StartsWhereTheSettingsSayShownAndUnfocused) {
  write("[Fenster]\r\nX=100\r\nY=50\r\n[Kommunikation]\r\nCOM=com2\r\n");
  ASSERT_TRUE(start_up(state));
  RECT r{};
  GetWindowRect(state.window, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_TRUE(IsWindowVisible(state.window));
  EXPECT_EQ(state.selected_port, "COM2");
  EXPECT_EQ(GetMenuState(state.menu_bar, menu_command::com2, MF_BYCOMMAND) & MF_CHECKED,
            static_cast<UINT>(MF_CHECKED));
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == nullptr || focus == state.window) << "no control has the focus";
  ASSERT_NE(state.work_buffers, nullptr);
  // ASSERT ends the test at the first byte that is not zero, instead of reporting a failure for
  // each one.
  for (const uint8_t b : state.work_buffers->record) {
    ASSERT_EQ(b, 0);
  }
  for (const uint8_t b : state.work_buffers->receive) {
    ASSERT_EQ(b, 0);
  }
  EXPECT_FALSE(state.quit_requested);
}

TEST_F(LifecycleTest, EveryWayOfQuittingStoresThePosition) {
  struct Case {
    const char *name;
    UINT message;
    WPARAM wparam;
  };
  const Case cases[] = {
      {"close request", WM_CLOSE, 0},
      {"close box or system menu", WM_SYSCOMMAND, SC_CLOSE},
      {"Programm beenden", WM_COMMAND, MAKEWPARAM(menu_command::quit, 0)},
  };
  // The position differs from case to case (140, 150, 160), so a value left over from an earlier
  // case cannot pass.
  int x = 140;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path().c_str());
    ASSERT_TRUE(start_up(state));
    select_port(state, menu_command::com3);
    SetWindowPos(state.window, nullptr, x, 61, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PostMessageA(state.window, c.message, c.wparam, 0);
    run_event_loop(state);
    EXPECT_TRUE(state.quit_requested);
    EXPECT_TRUE(IsWindow(state.window)) << "the window lasts until the settings are stored";
    // The settings have to be stored before the window is destroyed, because without a window
    // nothing is written.
    shut_down(state);
    EXPECT_EQ(state.window, nullptr);
    EXPECT_EQ(state.work_buffers, nullptr);
    EXPECT_EQ(read_profile_string("Fenster", "X", path()), std::to_string(x));
    EXPECT_EQ(read_profile_string("Fenster", "Y", path()), "61");
    EXPECT_EQ(read_profile_string("Kommunikation", "COM", path()), "COM3");
    x += 10;
  }
}

HHOOK refuse_hook = nullptr;

// A non-zero result for HCBT_CREATEWND makes the creation of that window fail. Windows with a
// parent are passed on to the next hook.
LRESULT CALLBACK refuse_main_window(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const auto *create = reinterpret_cast<CBT_CREATEWNDA *>(lparam);
    if (create->lpcs->hwndParent == nullptr) {
      return 1; // refuses the top-level window
    }
  }
  return CallNextHookEx(refuse_hook, code, wparam, lparam);
}

TEST_F(LifecycleTest, WhenTheWindowCannotBeMadeTheSettingsStayAsTheyWere) {
  // None of these values is what a start without a file gives (0, 0 and COM1), so storing defaults
  // would show up in the comparison.
  const std::string before = "[Fenster]\r\nX=300\r\nY=200\r\n[Kommunikation]\r\nCOM=COM4\r\n";
  write(before);
  // The hook is bound to this thread alone; its procedure lies in this process, so no module
  // handle is needed.
  refuse_hook = SetWindowsHookExA(WH_CBT, refuse_main_window, nullptr, GetCurrentThreadId());
  ASSERT_NE(refuse_hook, nullptr);
  const int code = run_program(state);
  UnhookWindowsHookEx(refuse_hook);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(state.window, nullptr);
  EXPECT_EQ(state.work_buffers, nullptr);
  EXPECT_EQ(read(), before);
}

} // namespace
