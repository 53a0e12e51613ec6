#include "files/pattern_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "core/text.h"
#include "files/profile.h"
#include "files/replace_file.h"

namespace {

struct PatternKey {
  const char *section;
  const char *key;
  ControlId field;
};

// The twelve keys in the order in which they are written and read.
constexpr PatternKey pattern_keys[] = {
    {"Startbedingung", "Kanal1", control::start_condition_ch1},
    {"Startbedingung", "Kanal2", control::start_condition_ch2},
    {"Startbedingung", "Dauer", control::start_condition_duration},
    {"Verzoegerung", "Kanal1", control::delay_ch1},
    {"Verzoegerung", "Kanal2", control::delay_ch2},
    {"Dauer", "Kanal1_0", control::zero_duration_ch1},
    {"Dauer", "Kanal1_1", control::one_duration_ch1},
    {"Dauer", "Kanal2_0", control::zero_duration_ch2},
    {"Dauer", "Kanal2_1", control::one_duration_ch2},
    {"Durchlaeufe", "Anzahl", control::run_count},
    {"Bitmuster", "Kanal1", control::pattern_ch1},
    {"Bitmuster", "Kanal2", control::pattern_ch2},
};

constexpr const char *pattern_sections[] = {"Startbedingung", "Verzoegerung", "Dauer",
                                            "Durchlaeufe", "Bitmuster"};

enum class Access { missing, unreadable, readable };

// Whether the file is there and its content can be read (a folder opens but cannot be read).
Access access_of(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return errno == ENOENT ? Access::missing : Access::unreadable;
  }
  char byte = 0;
  const size_t n = std::fread(&byte, 1, 1, f);
  const bool ok = n == 1 || std::feof(f) != 0;
  std::fclose(f);
  return ok ? Access::readable : Access::unreadable;
}

} // namespace

std::string ensure_pattern_extension(const std::string &name) {
  if (text_lower(text_right(name, 4)) == ".bmu") {
    return name;
  }
  return name + ".bmu";
}

std::string pattern_file_text(const ParameterForm &form) {
  std::string text;
  const char *section = "";
  for (const PatternKey &k : pattern_keys) {
    if (std::string(section) != k.section) {
      section = k.section;
      text += std::string("[") + section + "]\r\n";
    }
    text += std::string(k.key) + "=" + get_field_text(form, k.field) + "\r\n";
  }
  return text;
}

bool write_pattern_file(const ParameterForm &form, const std::string &path) {
  Replacement file;
  if (!begin_replacement(file, path)) {
    return false;
  }
  write_replacement(file, pattern_file_text(form));
  return finish_replacement(file);
}

std::array<int32_t, 2> stored_pattern_lengths(const std::string &path) {
  return {profile_value_length("Bitmuster", "Kanal1", path),
          profile_value_length("Bitmuster", "Kanal2", path)};
}

bool pattern_file_can_be_written(const std::string &path) {
  // stat rather than std::filesystem, which would bring the locale and stream library into the
  // Windows programs; the names that come here end in ".bmu", never in a separator.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return false;
  }
  Replacement file;
  if (!begin_replacement(file, path)) {
    return false;
  }
  abandon_replacement(file);
  return true;
}

PatternFileState inspect_pattern_file(const std::string &path) {
  switch (access_of(path)) {
  case Access::missing:
    return PatternFileState::missing;
  case Access::unreadable:
    return PatternFileState::unreadable;
  case Access::readable:
    break;
  }
  for (const char *section : pattern_sections) {
    if (profile_has_section(section, path)) {
      return PatternFileState::pattern_file;
    }
  }
  return PatternFileState::not_a_pattern_file;
}

void load_pattern_file_from(const ParameterForm &form, const std::string &path) {
  // A mistyped name must not throw away the operator's unsaved set-up.
  if (access_of(path) != Access::readable) {
    return;
  }
  for (const PatternKey &k : pattern_keys) {
    const std::string value = read_profile_string(k.section, k.key, path);
    if (is_list_field(k.field)) {
      set_field_int(form, k.field, text_to_int(value));
    } else {
      set_field_text(form, k.field, value);
    }
  }
}
