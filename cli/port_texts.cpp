/*
 * Turns the reasons a port or its settings file cannot be used into sentences, passing raw paths,
 * values and group names through argument_text before say fills them in.
 */
#include "cli/port_texts.h"

#include "cli/console.h"
#include "cli/file_texts.h"
#include "cli/texts.h"

namespace {

std::string settings_access_text(FileAccess access) {
  switch (access) {
  case FileAccess::missing:
    return pattern_file_state_text(PatternFileState::missing);
  case FileAccess::unreadable:
    return pattern_file_state_text(PatternFileState::unreadable);
  case FileAccess::not_a_regular_file:
    return pattern_file_state_text(PatternFileState::not_a_regular_file);
  // Only the size refusal has a settings text of its own; the other three share the pattern files'
  // wording.
  case FileAccess::too_large:
    return text_of(Text::settings_file_too_large);
  case FileAccess::readable:
    break;
  }
  return std::string();
}

} // namespace

std::string settings_refused_text(const std::string &path, FileAccess access) {
  return say(Text::settings_refused, {argument_text(path), settings_access_text(access)});
}

std::string stored_port_refused_text(const std::string &path, const std::string &value,
                                     const std::string &problem) {
  return say(Text::stored_port_unusable, {argument_text(path), argument_text(value), problem});
}

std::string permission_text(const std::string &group, bool may_read_write) {
  // With no name to fill %1, the plain refusal is used and may_read_write has no effect.
  if (group.empty()) {
    return text_of(Text::no_permission);
  }
  return say(may_read_write ? Text::no_permission_join_group : Text::no_permission_for_group,
             {argument_text(group)});
}
