/*
 * Brings names and system error words into Windows-1252 on the way in, so that sim_error can
 * convert a whole message to UTF-8 once, on the way out.
 */
#include "sim/texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/encoding.h"

void sim_error(const std::string &text) {
  std::fputs(cp1252_to_utf8("zaft1-sim: " + text + "\n").c_str(), stderr);
}

std::string system_reason(int error) {
  switch (error) {
  case ENOENT:
    return "Datei oder Ordner fehlt";
  case EACCES:
  case EPERM:
    return "keine Berechtigung";
  case EEXIST:
    return "dort steht eine andere Datei als ein Link";
  case EISDIR:
    return "ein Ordner";
  case ENOSPC:
    return "kein Platz mehr";
  case EROFS:
    return "nur lesbares Dateisystem";
  default:
    // Unconverted, any non-ASCII UTF-8 in the system's words would be encoded a second time by
    // sim_error.
    return utf8_to_cp1252(std::strerror(error));
  }
}

std::string shown_name(const std::string &name) { return utf8_to_cp1252(name); }
