#include "files/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileAccess access_of_status(const struct stat &status, int32_t max_size) {
  if (!S_ISREG(status.st_mode)) {
    return FileAccess::not_a_regular_file;
  }
  return status.st_size > max_size ? FileAccess::too_large : FileAccess::readable;
}

} // namespace

FileAccess file_access(const std::string &path, int32_t max_size) {
  // stat first: opening a FIFO or a terminal for reading can block or act on the device.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? FileAccess::missing : FileAccess::unreadable;
  }
  if (const FileAccess found = access_of_status(status, max_size); found != FileAccess::readable) {
    return found;
  }
  // Without waiting, and checked again on the open file, in case the name was replaced between.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT ? FileAccess::missing : FileAccess::unreadable;
  }
  FileAccess found =
      fstat(fd, &status) == 0 ? access_of_status(status, max_size) : FileAccess::unreadable;
  char byte = 0;
  if (found == FileAccess::readable && read(fd, &byte, 1) < 0) {
    found = FileAccess::unreadable;
  }
  close(fd);
  return found;
}
