#include "files/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace replace_platform {

const char *const folder_separators = "/";

uint32_t name_seed() { return static_cast<uint32_t>(getpid()); }

bool final_target(const std::string &path, std::string &target) {
  target = path;
  // As many links as the system itself follows in one path.
  for (int32_t hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return true;
    }
    char buffer[4096];
    const ssize_t n = readlink(target.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
      return false;
    }
    const std::string link(buffer, static_cast<size_t>(n));
    // A relative link counts from the folder the link stands in.
    const size_t slash = target.rfind('/');
    target =
        link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
  return false;
}

intptr_t create_new(const std::string &path, bool &taken) {
  // Mode 0666 under the umask, as any newly created file would get.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  taken = fd < 0 && errno == EEXIST;
  return fd;
}

bool write_all(intptr_t handle, const uint8_t *bytes, int32_t count) {
  while (count > 0) {
    const ssize_t n = write(static_cast<int>(handle), bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes += n;
    count -= static_cast<int32_t>(n);
  }
  return true;
}

bool close(intptr_t handle) {
  // On the disk before it replaces the old file, so that a crash leaves one or the other.
  const bool synced = fsync(static_cast<int>(handle)) == 0;
  return ::close(static_cast<int>(handle)) == 0 && synced;
}

bool move_over(const std::string &from, const std::string &to) {
  struct stat old {};
  if (stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // A file we may not write is not replaced, and a replaced file keeps its permissions.
    if (access(to.c_str(), W_OK) != 0 || chmod(from.c_str(), old.st_mode & 07777) != 0) {
      return false;
    }
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void remove(const std::string &path) {
  if (!path.empty()) {
    unlink(path.c_str());
  }
}

} // namespace replace_platform
