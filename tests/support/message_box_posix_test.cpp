/*
 * Checks message_box where a callback can stand in for the output: with a watcher set, each box
 * arrives in order as a Seen entry; without one, it is printed to stderr.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/message_box.h"

namespace {

struct Seen {
  std::string title, text;
  MessageIcon icon;
};

void record(void *context, const std::string &title, const std::string &text, MessageIcon icon) {
  static_cast<std::vector<Seen> *>(context)->push_back({title, text, icon});
}

TEST(MessageBoxConsole, HandsEveryBoxToTheWatcher) {
  std::vector<Seen> seen;
  watch_message_boxes(record, &seen);
  message_box("Fehler (1)", "Daten unvollst\xE4ndig!", MessageIcon::none);
  message_box("FEHLER", "x     ", MessageIcon::error);
  // Cleared before seen goes out of scope, and so that the next test starts without a watcher.
  watch_message_boxes(nullptr, nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Fehler (1)");
  EXPECT_EQ(seen[1].text, "x     ");
  EXPECT_EQ(seen[1].icon, MessageIcon::error);
}

TEST(MessageBoxConsole, PrintsWithoutAWatcher) {
  testing::internal::CaptureStderr();
  message_box("Info", "geladen !     ", MessageIcon::information);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[i] Info: geladen !     \n");
}

} // namespace
