#include "line/device_group.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

// Serial devices belong to groups of the system, which /etc/group holds; reading it keeps the
// static program off the name services, which would need the shared libraries of the glibc it
// was linked with.
std::string group_name(int32_t id) {
  const std::string number = std::to_string(id);
  std::string name = number;
  std::FILE *groups = std::fopen("/etc/group", "r");
  if (groups == nullptr) {
    return name;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, groups) != nullptr) {
    // name:password:number:members
    const char *first = std::strchr(line, ':');
    const char *second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
    if (second != nullptr && first != line &&
        std::strncmp(second + 1, number.c_str(), number.size()) == 0 &&
        second[1 + number.size()] == ':') {
      name.assign(line, static_cast<size_t>(first - line));
      break;
    }
  }
  std::fclose(groups);
  return name;
}

DeviceGroup device_group(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return DeviceGroup{false, 0, false};
  }
  const mode_t read_write = S_IRGRP | S_IWGRP;
  return DeviceGroup{true, static_cast<int32_t>(status.st_gid),
                     (status.st_mode & read_write) == read_write};
}
