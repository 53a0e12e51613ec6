#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/box_watcher_win32.h"
#include "tests/support/test_window_win32.h"
#include "ui/message_box.h"

namespace {

bool contains(const std::vector<HWND> &windows, HWND w) {
  return std::find(windows.begin(), windows.end(), w) != windows.end();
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
  EnableWindow(disabled, FALSE);
  SetForegroundWindow(main);
  ASSERT_EQ(GetForegroundWindow(), main);

  watch_dialogs_begin();
  message_box("Info", "x", MessageIcon::none);
  const std::vector<SeenBox> boxes = watch_dialogs_end();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, main);
  EXPECT_FALSE(contains(boxes[0].enabled_windows, other));
  EXPECT_TRUE(contains(boxes[0].enabled_windows, hidden));

  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_TRUE(IsWindowEnabled(hidden));
  EXPECT_FALSE(IsWindowEnabled(disabled)) << "a window disabled before stays disabled";
  for (HWND w : {main, other, hidden, disabled}) {
    DestroyWindow(w);
  }
}

} // namespace
