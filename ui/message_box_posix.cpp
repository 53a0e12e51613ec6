/*
 * Hands each box to the watcher if one is set and otherwise prints it as one line on standard
 * error; no answer is awaited.
 */
#include "ui/message_box.h"

#include <cstdio>

namespace {
MessageBoxWatcher current_watcher = nullptr;
void *current_context = nullptr;
} // namespace

// A null watcher restores printing. The context must stay valid while its watcher is set.
void watch_message_boxes(MessageBoxWatcher watcher, void *context) {
  current_watcher = watcher;
  current_context = context;
}

void message_box(const std::string &title, const std::string &text, MessageIcon icon) {
  if (current_watcher != nullptr) {
    current_watcher(current_context, title, text, icon);
    return;
  }
  const char *mark = icon == MessageIcon::error         ? "!"
                     : icon == MessageIcon::information ? "i"
                                                        : " ";
  std::fprintf(stderr, "[%s] %s: %s\n", mark, title.c_str(), text.c_str());
}
