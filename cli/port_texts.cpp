#include "cli/port_texts.h"

#include "cli/console.h"
#include "cli/file_texts.h"

namespace {

std::string settings_access_text(FileAccess access) {
  switch (access) {
  case FileAccess::missing:
    return pattern_file_state_text(PatternFileState::missing);
  case FileAccess::unreadable:
    return pattern_file_state_text(PatternFileState::unreadable);
  case FileAccess::not_a_regular_file:
    return pattern_file_state_text(PatternFileState::not_a_regular_file);
  case FileAccess::too_large:
    return "zu gro\xDF f\xFCr eine Einstellungsdatei";
  case FileAccess::readable:
    break;
  }
  return std::string();
}

} // namespace

std::string settings_refused_text(const std::string &path, FileAccess access) {
  return "Einstellungen " + argument_text(path) + ": " + settings_access_text(access) +
         "; nichts wurde gesendet.";
}

std::string stored_port_refused_text(const std::string &path, const std::string &value,
                                     const std::string &problem) {
  return argument_text(path) + ": [Kommunikation] COM=" + argument_text(value) + ": " + problem +
         "; nichts wurde gesendet.";
}

std::string permission_text(const std::string &group, bool may_read_write) {
  if (group.empty()) {
    return "keine Berechtigung";
  }
  if (may_read_write) {
    return "keine Berechtigung (geh\xF6rt der Benutzer zur Gruppe " + argument_text(group) + "?)";
  }
  return "keine Berechtigung (die Gruppe " + argument_text(group) +
         " des Ger\xE4ts darf es nicht \xF6"
         "ffnen)";
}
