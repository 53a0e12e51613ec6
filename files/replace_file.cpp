/*
 * Collects new content in a buffer, writes it to a temporary file and moves that over the target.
 * A Replacement carries the state between calls: begin_replacement, then the writes, then
 * finish_replacement or abandon_replacement. Its handle is -1 whenever no temporary file is open,
 * and once failed is set, further writes do nothing until the next begin_replacement.
 */
#include "files/replace_file.h"

#include <cstdio>
#include <cstring>

namespace {

// A new file of a name no other file has, in the folder of target; -1 on failure.
intptr_t create_temporary(const std::string &target, std::string &temporary) {
  const size_t slash = target.find_last_of(replace_platform::folder_separators);
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // Kept across calls, so that names differ even while the seed stays the same.
  static uint32_t counter = 0;
  for (int32_t attempt = 0; attempt < 100; ++attempt) {
    ++counter;
    // "~" and eight hex digits; by hand, as printf would bring the whole formatter along.
    const uint32_t value = replace_platform::name_seed() * 2654435761u + counter;
    std::string name = "~";
    for (int32_t shift = 28; shift >= 0; shift -= 4) {
      name += "0123456789abcdef"[(value >> shift) & 0xFu];
    }
    temporary = folder + name + ".tmp";
    bool taken = false;
    const intptr_t handle = replace_platform::create_new(temporary, taken);
    if (handle != -1) {
      return handle;
    }
    // Only a taken name is worth another try; other failures end the search at once.
    if (!taken) {
      break;
    }
  }
  temporary.clear();
  return -1;
}

void flush(Replacement &file) {
  if (file.used > 0 && !file.failed) {
    file.failed = !replace_platform::write_all(file.handle, file.buffer.data(), file.used);
  }
  file.used = 0;
}

} // namespace

bool begin_replacement(Replacement &file, const std::string &target) {
  file.temporary.clear();
  file.used = 0;
  file.handle = -1;
  if (replace_platform::final_target(target, file.target)) {
    file.handle = create_temporary(file.target, file.temporary);
  }
  file.failed = file.handle == -1;
  return !file.failed;
}

void write_replacement(Replacement &file, const std::string &text) {
  size_t done = 0;
  while (done < text.size() && !file.failed) {
    // Never 0, as a buffer that fills is flushed below: with 4000 bytes used, a text of 200 goes
    // in as 96 and then 104.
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
  // Closed even after a failed write, so that the handle is released before the temporary file is
  // removed.
  const bool closed = replace_platform::close(file.handle);
  file.handle = -1;
  if (file.failed || !closed || !replace_platform::move_over(file.temporary, file.target)) {
    replace_platform::remove(file.temporary);
    file.failed = true;
    return false;
  }
  return true;
}

void abandon_replacement(Replacement &file) {
  // After finish_replacement the handle is -1, so nothing is removed here.
  if (file.handle != -1) {
    replace_platform::close(file.handle);
    file.handle = -1;
    replace_platform::remove(file.temporary);
  }
  file.failed = true;
}
