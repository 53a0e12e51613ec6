#include "cli/port_texts.h"

#include "cli/console.h"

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
