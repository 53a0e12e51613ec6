#include "files/profile.h"

#include <windows.h>

#include "core/text.h"

std::string read_profile_string(const std::string &section, const std::string &key,
                                const std::string &file) {
  // 255 blanks as the default: the profile call strips a default's trailing blanks, so a missing
  // key gives the empty text and the count 0. The buffer takes 255 characters, as many as a
  // pattern field, and the terminating zero.
  const std::string blanks = text_spaces(255);
  char buffer[256];
  const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), blanks.c_str(), buffer,
                                           sizeof buffer, file.c_str());
  std::string value = text_left(buffer, static_cast<int32_t>(n));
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

bool profile_has_section(const std::string &section, const std::string &file) {
  // The names come as one text each, the last followed by a second zero; a buffer too small for
  // all of them gives its size less 2, and is asked again larger.
  for (DWORD size = 1024; size <= 1024 * 1024; size *= 4) {
    std::string names(size, '\0');
    const DWORD n = GetPrivateProfileSectionNamesA(names.data(), size, file.c_str());
    if (n + 2 == size) {
      continue;
    }
    for (size_t at = 0; at < n;) {
      const std::string name(names.c_str() + at);
      if (text_lower(name) == text_lower(section)) {
        return true;
      }
      at += name.size() + 1;
    }
    return false;
  }
  return false;
}

int32_t profile_value_length(const std::string &section, const std::string &key,
                             const std::string &file) {
  // A value that fills the buffer may have been cut; it is asked again with a larger one.
  for (DWORD size = 1024; size <= 1024 * 1024; size *= 4) {
    std::string value(size, '\0');
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value.data(), size,
                                             file.c_str());
    if (n + 1 < size) {
      return static_cast<int32_t>(n);
    }
  }
  return 1024 * 1024;
}
