#include "files/replace_file.h"

#include <cstring>

namespace {

void flush(Replacement &file) {
  if (file.used > 0 && !file.failed) {
    file.failed = !replace_platform::write_all(file.handle, file.buffer.data(), file.used);
  }
  file.used = 0;
}

} // namespace

bool begin_replacement(Replacement &file, const std::string &target) {
  file.target = target;
  file.temporary.clear();
  file.used = 0;
  file.handle = replace_platform::create_temporary(target, file.temporary);
  file.failed = file.handle == -1;
  return !file.failed;
}

void write_replacement(Replacement &file, const std::string &text) {
  size_t done = 0;
  while (done < text.size() && !file.failed) {
    size_t room = static_cast<size_t>(replacement_buffer_size - file.used);
    const size_t n = text.size() - done < room ? text.size() - done : room;
    std::memcpy(file.buffer.data() + file.used, text.data() + done, n);
    file.used += static_cast<int32_t>(n);
    done += n;
    if (file.used == replacement_buffer_size) {
      flush(file);
    }
  }
}

bool finish_replacement(Replacement &file) {
  if (file.handle == -1) {
    return false;
  }
  flush(file);
  const bool closed = replace_platform::close(file.handle);
  file.handle = -1;
  if (file.failed || !closed || !replace_platform::move_over(file.temporary, file.target)) {
    replace_platform::remove(file.temporary);
    file.failed = true;
    return false;
  }
  return true;
}
