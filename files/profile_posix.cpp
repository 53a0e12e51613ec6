// INI-form files where the platform has no profile functions. It gives the results the
// Windows profile functions give the callers: names matched without regard to letter case,
// blanks around names and values not part of them, the first of two equal keys found, a file
// never created by a read, and files written with CR LF line ends.
#include "files/profile.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/text.h"
#include "files/replace_file.h"

namespace {

constexpr size_t max_value_length = 254;

std::string strip_blanks(const std::string &t) {
  size_t begin = 0;
  size_t end = t.size();
  while (begin < end && (t[begin] == ' ' || t[begin] == '\t')) {
    ++begin;
  }
  while (end > begin && (t[end - 1] == ' ' || t[end - 1] == '\t')) {
    --end;
  }
  return t.substr(begin, end - begin);
}

bool same_name(const std::string &a, const std::string &b) {
  return text_lower(strip_blanks(a)) == text_lower(strip_blanks(b));
}

enum class FileState { missing, unreadable, read };

FileState read_lines(const std::string &file, std::vector<std::string> &lines) {
  std::FILE *f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    return errno == ENOENT ? FileState::missing : FileState::unreadable;
  }
  std::string content;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    content.append(chunk, n);
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) {
    return FileState::unreadable;
  }
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    const size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) {
      end = content.size();
    }
    if (end > start && content[end - 1] == '\r') {
      --end;
    }
    lines.push_back(content.substr(start, end - start));
    start = next;
  }
  return FileState::read;
}

void write_lines(const std::string &file, const std::vector<std::string> &lines) {
  Replacement out;
  if (!begin_replacement(out, file)) {
    return;
  }
  for (const std::string &line : lines) {
    write_replacement(out, line);
    write_replacement(out, "\r\n");
  }
  finish_replacement(out);
}

// A section line gives its name; other lines give false.
bool section_name(const std::string &line, std::string &name) {
  const std::string t = strip_blanks(line);
  if (t.empty() || t[0] != '[') {
    return false;
  }
  const size_t close = t.find(']');
  name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  return true;
}

// A key line (name "=" value, not a comment) gives its name and value.
bool key_line(const std::string &line, std::string &name, std::string &value) {
  const size_t eq = line.find('=');
  const std::string t = strip_blanks(line);
  if (eq == std::string::npos || t.empty() || t[0] == ';' || t[0] == '[') {
    return false;
  }
  name = line.substr(0, eq);
  value = strip_blanks(line.substr(eq + 1));
  return true;
}

// The lines [begin, end) of the first section of that name; false when there is none.
bool find_section(const std::vector<std::string> &lines, const std::string &section, size_t &begin,
                  size_t &end) {
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (section_name(lines[i], name) && same_name(name, section)) {
      begin = i;
      end = i + 1;
      while (end < lines.size() && !section_name(lines[end], name)) {
        ++end;
      }
      return true;
    }
  }
  return false;
}

// The line of the first key of that name in [begin, end); end when there is none.
size_t find_key(const std::vector<std::string> &lines, size_t begin, size_t end,
                const std::string &key) {
  std::string name;
  std::string value;
  for (size_t i = begin; i < end; ++i) {
    if (key_line(lines[i], name, value) && same_name(name, key)) {
      return i;
    }
  }
  return end;
}

} // namespace

std::string read_profile_string(const std::string &section, const std::string &key,
                                const std::string &file) {
  std::vector<std::string> lines;
  if (read_lines(file, lines) != FileState::read) {
    return std::string();
  }
  size_t begin = 0;
  size_t end = 0;
  if (!find_section(lines, section, begin, end)) {
    return std::string();
  }
  const size_t at = find_key(lines, begin + 1, end, key);
  if (at == end) {
    return std::string();
  }
  std::string name;
  std::string value;
  key_line(lines[at], name, value);
  // A text ends at its first zero byte.
  value = std::string(value.c_str());
  return value.size() > max_value_length ? value.substr(0, max_value_length) : value;
}

void write_profile_string(const std::string &section, const std::string &key,
                          const std::string &value, const std::string &file) {
  std::vector<std::string> lines;
  const FileState state = read_lines(file, lines);
  if (state == FileState::unreadable) {
    // Rewriting it would lose what cannot be read; a refused write changes nothing.
    return;
  }
  const bool exists = state == FileState::read;
  size_t begin = 0;
  size_t end = 0;
  const bool found = exists && find_section(lines, section, begin, end);
  if (text_trim(key).empty()) {
    if (found) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
                  lines.begin() + static_cast<std::ptrdiff_t>(end));
      write_lines(file, lines);
    }
    return;
  }
  const size_t at = found ? find_key(lines, begin + 1, end, key) : end;
  if (text_trim(value).empty()) {
    if (found && at != end) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
      write_lines(file, lines);
    }
    return;
  }
  if (found && at != end) {
    // The stored spelling of the name stays, as the Windows profile functions keep it.
    lines[at] = lines[at].substr(0, lines[at].find('=')) + "=" + value;
  } else if (found) {
    // Behind the section's last line that is not blank.
    size_t insert = end;
    while (insert > begin + 1 && strip_blanks(lines[insert - 1]).empty()) {
      --insert;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), key + "=" + value);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  }
  write_lines(file, lines);
}

bool profile_has_section(const std::string &section, const std::string &file) {
  std::vector<std::string> lines;
  size_t begin = 0;
  size_t end = 0;
  return read_lines(file, lines) == FileState::read && find_section(lines, section, begin, end);
}

int32_t profile_value_length(const std::string &section, const std::string &key,
                             const std::string &file) {
  std::vector<std::string> lines;
  size_t begin = 0;
  size_t end = 0;
  if (read_lines(file, lines) != FileState::read || !find_section(lines, section, begin, end)) {
    return 0;
  }
  const size_t at = find_key(lines, begin + 1, end, key);
  std::string name;
  std::string value;
  if (at == end || !key_line(lines[at], name, value)) {
    return 0;
  }
  return static_cast<int32_t>(std::string(value.c_str()).size());
}
