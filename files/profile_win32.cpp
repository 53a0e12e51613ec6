#include "files/profile.h"

#include <windows.h>

#include <array>
#include <climits>
#include <optional>

#include "core/text.h"
#include "files/replace_file.h"

std::string read_profile_string(const std::string &section, const std::string &key,
                                const std::string &file) {
  // Blanks as the default: the profile call strips a default's trailing blanks, so a missing key
  // gives the empty text and the count 0. The buffer takes the longest value and the terminating
  // zero.
  const std::string blanks = text_spaces(profile_value_limit);
  std::array<char, profile_value_limit + 1> buffer{};
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), blanks.c_str(),
                                           buffer.data(), buffer.size(), file.c_str());
  std::string value = text_left(buffer.data(), static_cast<int32_t>(n));
  // Wine keeps the first character of a default made of blanks and returns " " with the count 1.
  // A stored value reads as a lone blank only when written in quotes (blanks around values are
  // not part of them), so this is taken for the missing key.
  if (value == " ") {
    value.clear();
  }
  return value;
}

void write_profile_string(const std::string &section, const std::string &key,
                          const std::string &value, const std::string &file) {
  if (text_trim(key).empty()) {
    WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file.c_str());
  } else if (text_trim(value).empty()) {
    WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str());
  } else {
    WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
  }
}

namespace {

// The whole answer of a profile function, asked with ever larger buffers: an answer that did not
// fit comes cut to the buffer's size less cut_by. Nothing when even 1 MiB was too small.
template <typename Ask> std::optional<std::string> whole_answer(Ask ask, DWORD cut_by) {
  for (DWORD size = 1024; size <= 1024 * 1024; size *= 4) {
    std::string buffer(size, '\0');
    const DWORD n = ask(buffer.data(), size);
    if (n + cut_by != size) {
      buffer.resize(n);
      return buffer;
    }
  }
  return std::nullopt;
}

} // namespace

bool profile_has_section(const std::string &section, const std::string &file) {
  // The names come as one text each, the last followed by a second zero.
  const std::optional<std::string> names = whole_answer(
      [&](char *buffer, DWORD size) {
        return GetPrivateProfileSectionNamesA(buffer, size, file.c_str());
      },
      2);
  for (size_t at = 0; names && at < names->size();) {
    const std::string name(names->c_str() + at);
    if (text_lower(name) == text_lower(section)) {
      return true;
    }
    at += name.size() + 1;
  }
  return false;
}

int32_t profile_value_length(const std::string &section, const std::string &key,
                             const std::string &file) {
  const std::optional<std::string> value = whole_answer(
      [&](char *buffer, DWORD size) {
        return GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, size,
                                        file.c_str());
      },
      1);
  return value ? static_cast<int32_t>(value->size()) : INT32_MAX;
}

bool profile_has_value(const std::string &section, const std::string &key,
                       const std::string &file) {
  // A missing key gives the default. No stored value equals both of two defaults.
  const char *const defaults[] = {"\x01", "\x02"};
  for (const char *fallback : defaults) {
    char buffer[2] = {};
    GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback, buffer, sizeof buffer,
                             file.c_str());
    if (std::string(buffer) != fallback) {
      return true;
    }
  }
  return false;
}

namespace {

// The bytes in a new file of a unique name in the user's temporary folder: its path, or "" when
// it could not be written whole (nothing is then left).
std::string private_copy(const std::string &bytes) {
  char folder[MAX_PATH + 1] = {};
  char name[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n > MAX_PATH || GetTempFileNameA(folder, "zft", 0, name) == 0) {
    return std::string();
  }
  // GetTempFileNameA has made the file, empty and closed.
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  bool written = h != INVALID_HANDLE_VALUE &&
                 replace_platform::write_all(reinterpret_cast<intptr_t>(h),
                                             reinterpret_cast<const uint8_t *>(bytes.data()),
                                             static_cast<int32_t>(bytes.size()));
  if (h != INVALID_HANDLE_VALUE) {
    written = CloseHandle(h) != 0 && written;
  }
  if (!written) {
    DeleteFileA(name);
    return std::string();
  }
  return name;
}

} // namespace

bool open_profile_bytes(ProfileBytes &profile, const std::string &bytes) {
  profile.bytes = bytes;
  profile.copy = private_copy(bytes);
  return !profile.copy.empty();
}

void close_profile_bytes(ProfileBytes &profile) {
  if (!profile.copy.empty()) {
    // The profile functions may keep what they read of a file; a later copy may get its name.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile.copy.c_str());
    DeleteFileA(profile.copy.c_str());
  }
  profile.bytes.clear();
  profile.copy.clear();
}

std::string read_profile_string(const std::string &section, const std::string &key,
                                const ProfileBytes &profile) {
  return read_profile_string(section, key, profile.copy);
}

bool profile_has_section(const std::string &section, const ProfileBytes &profile) {
  return profile_has_section(section, profile.copy);
}

int32_t profile_value_length(const std::string &section, const std::string &key,
                             const ProfileBytes &profile) {
  return profile_value_length(section, key, profile.copy);
}

bool profile_has_value(const std::string &section, const std::string &key,
                       const ProfileBytes &profile) {
  return profile_has_value(section, key, profile.copy);
}
