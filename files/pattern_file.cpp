#include "files/pattern_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/fields.h"
#include "core/text.h"
#include "files/file_access.h"
#include "files/profile.h"
#include "files/replace_file.h"

namespace {

// Whether the file may be read at all.
bool readable(const std::string &path) {
  return file_access(path, max_pattern_file_size) == FileAccess::readable;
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
  for (size_t i = 0; i < set_up_fields.size(); ++i) {
    const SetUpField &f = set_up_fields[i];
    if (opens_section(i)) {
      text += std::string("[") + f.section + "]\r\n";
    }
    text += std::string(f.key) + "=" + get_field_text(form, f.id) + "\r\n";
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

bool names_stream(const std::string &path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool names_folder(const std::string &path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool write_pattern_stream(const ParameterForm &form, const std::string &path) {
  // A device or a pipe cannot be replaced as a file is, and must not be: it is written as it is.
  std::FILE *stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) {
    return false;
  }
  const std::string text = pattern_file_text(form);
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fclose(stream) == 0 && written;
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

void load_field_value(const ParameterForm &form, ControlId id, const std::string &value) {
  if (is_list_field(id)) {
    set_field_int(form, id, text_to_int(value));
  } else {
    set_field_text(form, id, value);
  }
}

void load_pattern_file_from(const ParameterForm &form, const std::string &path) {
  // A mistyped name must not throw away the operator's unsaved set-up.
  if (!readable(path)) {
    return;
  }
  for (const SetUpField &f : set_up_fields) {
    load_field_value(form, f.id, read_profile_string(f.section, f.key, path));
  }
}
