#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/settings.h"

namespace {

// Folders where a package or an administrator installs programs for every user: a file beside
// the program there is the machine's, which a user's own settings override.
constexpr std::array<const char *, 6> system_program_folders = {
    "/usr/bin/", "/usr/local/bin/", "/usr/sbin/", "/usr/local/sbin/", "/bin/", "/sbin/"};

// The variable's value when it is an absolute path; nullptr otherwise.
const char *absolute_or_null(const char *value) {
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

} // namespace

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

std::vector<std::string> settings_search_order(const std::string &program_dir,
                                               const char *config_home, const char *home) {
  bool installed = false;
  for (const char *folder : system_program_folders) {
    installed = installed || program_dir == folder;
  }
  const std::string beside = program_dir + settings_file_name;
  std::vector<std::string> paths;
  if (!installed) {
    paths.push_back(beside);
  }
  if (const char *config = absolute_or_null(config_home)) {
    paths.push_back(std::string(config) + "/zaft1/" + settings_file_name);
  } else if (const char *user = absolute_or_null(home)) {
    paths.push_back(std::string(user) + "/.config/zaft1/" + settings_file_name);
  }
  if (installed) {
    paths.push_back(beside);
  }
  paths.push_back(std::string("/etc/zaft1/") + settings_file_name);
  return paths;
}

std::vector<std::string> settings_search_paths() {
  return settings_search_order(program_directory(), std::getenv("XDG_CONFIG_HOME"),
                               std::getenv("HOME"));
}

// A file in place of a folder on the way leads nowhere, as a missing folder does.
FileAccess settings_file_access(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return FileAccess::missing;
  }
  return file_access(path, max_settings_file_size);
}
