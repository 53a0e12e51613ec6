/*
 * Checks real message boxes on Windows: what they show, which window owns them and which windows
 * are disabled while they are open. Each test encloses message_box between watch_dialogs_begin and
 * watch_dialogs_end, whose hook presses OK, and then examines the SeenBox recorded while the box
 * was up. The last test also runs a helper process that takes the foreground, synchronised through
 * two named events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/box_watcher_win32.h"
#include "tests/support/test_window_win32.h"
#include "ui/message_box.h"

namespace {

bool contains(const std::vector<HWND> &windows, HWND w) {
  return std::find(windows.begin(), windows.end(), w) != windows.end();
}

// Another process whose window holds the foreground (foreground_process.exe beside this test).
struct ForegroundProcess {
  PROCESS_INFORMATION process;
  HANDLE ready;
  HANDLE quit;
};

std::string own_folder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  // Keeps the trailing backslash: "C:\t\a.exe" has its last one at index 4, so the first 5
  // characters, "C:\t\", remain.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Starts it and waits until its window is the foreground window.
bool start_foreground_process(ForegroundProcess &p) {
  // The process id keeps the event names of test programs running in parallel apart.
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string ready = "zaft-foreground-ready-" + id;
  const std::string quit = "zaft-foreground-quit-" + id;
  // Both events must exist before the process starts, because it opens them by name and exits with
  // code 2 if either is absent.
  p.ready = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
  p.quit = CreateEventA(nullptr, TRUE, FALSE, quit.c_str());
  const std::string program = own_folder() + "foreground_process.exe";
  // The quotes keep a path with spaces in one argument, so the program still counts exactly three.
  std::string command = "\"" + program + "\" " + ready + " " + quit;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &p.process)) {
    return false;
  }
  // Waiting on the process as well ends the wait early if it exits. Only index 0, the ready event,
  // counts as success; an exit or ten seconds without either gives false.
  const HANDLE either[] = {p.ready, p.process.hProcess};
  return WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
}

// Also works after a failed start, provided p was zero-initialised: hProcess is then null and only
// the events are closed.
void stop_foreground_process(ForegroundProcess &p) {
  SetEvent(p.quit);
  if (p.process.hProcess != nullptr) {
    WaitForSingleObject(p.process.hProcess, 10000);
    CloseHandle(p.process.hProcess);
    CloseHandle(p.process.hThread);
  }
  CloseHandle(p.ready);
  CloseHandle(p.quit);
}

TEST(OperatorMessageBox, ShowsTitleTextAndIconExactly) {
  struct Case {
    const char *title;
    const char *text;
    MessageIcon icon;
  };
  const Case cases[] = {
      {"Info", "Bitmuster wurden auf das Ger\xE4t geladen !     ", MessageIcon::information},
      {"FEHLER", "Bitmuster konnte nicht gespeichert werden !     ", MessageIcon::error},
      {"Fehler (3)", "Daten unvollst\xE4ndig!", MessageIcon::none},
  };
  for (const Case &c : cases) {
    // A fresh watch for each case clears the previous record, so exactly one box is expected each
    // time.
    watch_dialogs_begin();
    message_box(c.title, c.text, c.icon);
    const std::vector<SeenBox> boxes = watch_dialogs_end();
    ASSERT_EQ(boxes.size(), 1u) << c.title;
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].icon, c.icon) << c.title;
    EXPECT_TRUE(boxes[0].icon_known);
  }
}

TEST(OperatorMessageBox, OwnedByTheForegroundWindowWithTheOthersDisabledMeanwhile) {
  HWND main = make_test_window("main", true);
  HWND other = make_test_window("other", true);
  HWND hidden = make_test_window("hidden", false);
  HWND disabled = make_test_window("disabled", true);
  // Disabled beforehand to show that closing the box re-enables only the windows that were enabled
  // before it.
  EnableWindow(disabled, FALSE);
  SetForegroundWindow(main);
  ASSERT_EQ(GetForegroundWindow(), main);

  watch_dialogs_begin();
  message_box("Info", "x", MessageIcon::none);
  const std::vector<SeenBox> boxes = watch_dialogs_end();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, main);
  EXPECT_FALSE(contains(boxes[0].enabled_windows, other));
  // An invisible window is expected to stay enabled while the box is open, unlike the visible one
  // above.
  EXPECT_TRUE(contains(boxes[0].enabled_windows, hidden));

  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_TRUE(IsWindowEnabled(hidden));
  EXPECT_FALSE(IsWindowEnabled(disabled)) << "a window disabled before stays disabled";
  for (HWND w : {main, other, hidden, disabled}) {
    DestroyWindow(w);
  }
}

TEST(OperatorMessageBox, UnownedWithEveryWindowDisabledWhenTheForegroundIsAnotherProcess) {
  HWND main = make_test_window("main", true);
  HWND hidden = make_test_window("hidden", false);
  // Ours first, so that the other process takes the foreground away from this one.
  SetForegroundWindow(main);
  ForegroundProcess other{};
  const bool started = start_foreground_process(other);
  HWND foreground = GetForegroundWindow();
  DWORD foreground_process = 0;
  GetWindowThreadProcessId(foreground, &foreground_process);

  std::vector<SeenBox> boxes;
  // The box is opened only if the helper really holds the foreground; otherwise boxes stays empty
  // and the assertions below report why.
  if (started && foreground_process == other.process.dwProcessId) {
    watch_dialogs_begin();
    message_box("Info", "x", MessageIcon::none);
    boxes = watch_dialogs_end();
  }
  // Stopped before the assertions, since a failing ASSERT leaves the test at once and would skip
  // this call.
  stop_foreground_process(other);
  ASSERT_TRUE(started) << "the other process holds the foreground";
  ASSERT_EQ(foreground_process, other.process.dwProcessId);
  ASSERT_EQ(boxes.size(), 1u);
  // With a foreign foreground window the box has no owner, yet main must still be disabled while
  // it is open.
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_FALSE(contains(boxes[0].enabled_windows, main));
  EXPECT_TRUE(contains(boxes[0].enabled_windows, hidden));
  EXPECT_TRUE(IsWindowEnabled(main));
  DestroyWindow(main);
  DestroyWindow(hidden);
}

} // namespace
