#include "files/replace_file.h"

#include <windows.h>

namespace replace_platform {

const char *const folder_separators = "\\/:";

uint32_t name_seed() { return GetCurrentProcessId() + GetTickCount(); }

bool final_target(const std::string &path, std::string &target) {
  target = path;
  return true;
}

intptr_t create_new(const std::string &path, bool &taken) {
  // A new file of our own: read and write access, others may read, normal attributes.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return -1;
  }
  taken = false;
  return reinterpret_cast<intptr_t>(h);
}

bool write_all(intptr_t handle, const uint8_t *bytes, int32_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes, static_cast<DWORD>(count), &written,
                   nullptr) ||
        written == 0) {
      return false;
    }
    bytes += written;
    count -= static_cast<int32_t>(written);
  }
  return true;
}

bool close(intptr_t handle) {
  // On the disk before it replaces the old file, so that a crash leaves one or the other.
  const bool flushed = FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
  return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0 && flushed;
}

bool move_over(const std::string &from, const std::string &to) {
  const DWORD old = GetFileAttributesA(to.c_str());
  if (old != INVALID_FILE_ATTRIBUTES) {
    // A read-only file is not replaced. Windows refuses that move itself, Wine does not.
    if ((old & FILE_ATTRIBUTE_READONLY) != 0) {
      return false;
    }
    // A hidden or system file stays so, as it would when written over in place.
    const DWORD keep = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (keep != 0 && !SetFileAttributesA(from.c_str(), keep | FILE_ATTRIBUTE_ARCHIVE)) {
      return false;
    }
  }
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void remove(const std::string &path) {
  if (!path.empty()) {
    DeleteFileA(path.c_str());
  }
}

} // namespace replace_platform
