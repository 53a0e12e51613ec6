#include <unistd.h>

#include "files/settings.h"

std::string program_directory() {
  char name[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", name, sizeof name - 1);
  std::string path = n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
  const size_t last = path.find_last_of('/');
  path = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  return path.empty() ? std::string("./") : path;
}
