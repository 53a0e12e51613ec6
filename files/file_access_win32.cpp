#include "files/file_access.h"

#include <windows.h>

#include <utility>

namespace {

bool not_found(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Everything the open file holds into content, or one byte when content is null; content is
// set only when the whole of it was read.
FileAccess read_open_file(HANDLE h, int32_t max_size, std::string *content) {
  char chunk[4096];
  const DWORD wanted = content == nullptr ? 1 : sizeof chunk;
  std::string all;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, chunk, wanted, &got, nullptr)) {
      return FileAccess::unreadable;
    }
    if (got == 0 || content == nullptr) {
      if (content != nullptr) {
        *content = std::move(all);
      }
      return FileAccess::readable;
    }
    all.append(chunk, got);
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
  // The attributes first, which open nothing: a folder is no file, and the size is known.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      return FileAccess::not_a_regular_file;
    }
    if (data.nFileSizeHigh != 0 || data.nFileSizeLow > static_cast<DWORD>(max_size)) {
      return FileAccess::too_large;
    }
  } else if (not_found(GetLastError())) {
    return FileAccess::missing;
  }
  // Devices (NUL, COM1.bmu) and, under Wine, pipes and Unix devices have no attributes; opened,
  // they tell their type. Opening waits for none of them.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return not_found(GetLastError()) ? FileAccess::missing : FileAccess::unreadable;
  }
  FileAccess found = FileAccess::readable;
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK) {
    found = FileAccess::not_a_regular_file;
  } else if (!GetFileSizeEx(h, &size)) {
    found = FileAccess::unreadable;
  } else if (size.QuadPart > max_size) {
    found = FileAccess::too_large;
  } else {
    found = read_open_file(h, max_size, content);
  }
  CloseHandle(h);
  return found;
}
