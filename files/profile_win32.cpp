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
