// The message boxes that one call shows, seen through the platform's watcher: the real boxes
// under Windows, the console watcher elsewhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/message_box.h"

#ifdef _WIN32
#include "tests/support/box_watcher_win32.h"
#endif

struct ShownBox {
  std::string title;
  std::string text;
  MessageIcon icon;
  bool icon_known; // false when a real box showed an icon other than information or error
};

inline std::vector<ShownBox> boxes_shown_by(const std::function<void()> &call) {
  std::vector<ShownBox> shown;
#ifdef _WIN32
  watch_dialogs_begin();
  call();
  for (const SeenBox &box : watch_dialogs_end()) {
    shown.push_back({box.title, box.text, box.icon, box.icon_known});
  }
#else
  watch_message_boxes(
      [](void *context, const std::string &title, const std::string &text, MessageIcon icon) {
        static_cast<std::vector<ShownBox> *>(context)->push_back({title, text, icon, true});
      },
      &shown);
  call();
  watch_message_boxes(nullptr, nullptr);
#endif
  return shown;
}
