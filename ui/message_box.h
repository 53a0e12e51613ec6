// The operator's message box: one OK button and an optional icon. It returns when the operator
// has closed it.
#pragma once

#include <string>

enum class MessageIcon { none, information, error };

void message_box(const std::string &title, const std::string &text, MessageIcon icon);

#ifndef _WIN32
// The console realisation prints each box on standard error. A watcher, when set, receives the
// boxes instead; tests use it to see what the operator would have been shown.
using MessageBoxWatcher = void (*)(void *context, const std::string &title, const std::string &text,
                                   MessageIcon icon);
void watch_message_boxes(MessageBoxWatcher watcher, void *context);
#endif
