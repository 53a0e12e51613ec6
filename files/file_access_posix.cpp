#include "files/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

FileAccess access_of_status(const struct stat &status, int32_t max_size) {
  if (!S_ISREG(status.st_mode)) {
    return FileAccess::not_a_regular_file;
  }
  return status.st_size > max_size ? FileAccess::too_large : FileAccess::readable;
}

FileAccess failed_open() { return errno == ENOENT ? FileAccess::missing : FileAccess::unreadable; }

// Everything the open file holds into content, or one byte when content is null; content is
// set only when the whole of it was read.
FileAccess read_open_file(int fd, int32_t max_size, std::string *content) {
  char chunk[4096];
  const size_t wanted = content == nullptr ? 1 : sizeof chunk;
  std::string all;
  for (;;) {
    const ssize_t n = read(fd, chunk, wanted);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return FileAccess::unreadable;
    }
    if (n == 0 || content == nullptr) {
      if (content != nullptr) {
        *content = std::move(all);
      }
      return FileAccess::readable;
    }
    all.append(chunk, static_cast<size_t>(n));
    if (all.size() > static_cast<size_t>(max_size)) {
      return FileAccess::too_large;
    }
  }
}

} // namespace

FileAccess file_access(const std::string &path, int32_t max_size, std::string *content) {
  if (content != nullptr) {
    content->clear();
  }
  // stat first: opening a FIFO or a terminal for reading can block or act on the device.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return failed_open();
  }
  if (const FileAccess found = access_of_status(status, max_size); found != FileAccess::readable) {
    return found;
  }
  // Without waiting, and checked again on the open file, in case the name was replaced between.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return failed_open();
  }
  FileAccess found =
      fstat(fd, &status) == 0 ? access_of_status(status, max_size) : FileAccess::unreadable;
  if (found == FileAccess::readable) {
    found = read_open_file(fd, max_size, content);
  }
  close(fd);
  return found;
}
