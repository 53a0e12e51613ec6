/*
 * Locates the running program's folder, the only place this platform searches for settings.
 */
#include <windows.h>

#include <cstring>

#include "files/settings.h"

std::string program_directory() {
  char name[260] = {};
  GetModuleFileNameA(nullptr, name, sizeof name);
  std::string path(name, strnlen(name, sizeof name));
  const size_t last = path.find_last_of("\\/");
  path = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  // Callers append a file name directly, so the result must end in a separator; with no folder
  // part it becomes a lone backslash.
  if (path.empty() || path.back() != '\\') {
    path.push_back('\\');
  }
  return path;
}

std::vector<std::string> settings_search_paths() { return {settings_path()}; }

// A missing folder on the way is a missing file already.
FileAccess settings_file_access(const std::string &path) {
  return file_access(path, max_settings_file_size);
}
