/*
 * Finds the running executable's folder through /proc and lists where a settings file may lie, the
 * one beside the program first.
 */
#include <unistd.h>

#include <cstdlib>

#include "files/settings.h"

std::string program_directory() {
  char name[4096] = {};
  // readlink adds no terminating zero, so its count sets the length; a failure gives -1 and ends
  // as "./".
  const ssize_t n = readlink("/proc/self/exe", name, sizeof name - 1);
  std::string path = n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
  const size_t last = path.find_last_of('/');
  // The slash stays: "/opt/a/prog" gives "/opt/a/", to which callers append a name directly.
  path = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  return path.empty() ? std::string("./") : path;
}

std::vector<std::string> settings_search_paths() {
  std::vector<std::string> paths = {settings_path()};
  const char *config = std::getenv("XDG_CONFIG_HOME");
  const char *home = std::getenv("HOME");
  if (config != nullptr && *config != '\0') {
    paths.push_back(std::string(config) + "/zaft1/" + settings_file_name);
  } else if (home != nullptr && *home != '\0') {
    paths.push_back(std::string(home) + "/.config/zaft1/" + settings_file_name);
  }
  paths.push_back(std::string("/etc/zaft1/") + settings_file_name);
  return paths;
}
