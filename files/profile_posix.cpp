// INI-form files where the platform has no profile functions. It takes every line as the
// Windows profile functions do (as Wine shows them), so that a file reads alike on both:
// - a line ends at CR LF, LF or a lone CR; tab, LF, VT, FF, CR, ^Z and space count as blanks
//   around lines, names and values;
// - a section line starts with "[" and has a "]": its name lies between the "[" and the
//   line's last "]"; a "[" line without "]" is a key line of the section before it;
// - any other line that is not blank is a key, comment lines too: the name up to the first "=",
//   the value behind it; a line without "=" is a key without a value, which reads empty;
// - names and values end at their first zero byte, and names match without regard to the
//   letter case of A to Z only;
// - the lines before the first section line form a section with the empty name, which a blank
//   section name finds before any section line of a blank name;
// - the first section of a name and the first key of that name in it are read and set;
//   quotes around a value are not part of it;
// - a delete takes the names as given, blanks included, and removes the first line of the key
//   in any section of that name, or the first section of that name.
// Bytes held in memory (ProfileBytes) are split into lines and read by the same rules.
// A read never creates the file. A write changes only the lines it must and writes CR LF line
// ends (Wine writes the whole file anew, which a few odd files do not survive unchanged).
#include "files/profile.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/text.h"
#include "files/replace_file.h"

namespace {

constexpr size_t max_value_length = profile_value_limit;

bool is_blank(char c) { return (c >= '\t' && c <= '\r') || c == '\x1a' || c == ' '; }

std::string strip_blanks(const std::string &t) {
  size_t begin = 0;
  size_t end = t.size();
  while (begin < end && is_blank(t[begin])) {
    ++begin;
  }
  while (end > begin && is_blank(t[end - 1])) {
    --end;
  }
  return t.substr(begin, end - begin);
}

// A text ends at its first zero byte.
std::string up_to_zero(const std::string &t) { return std::string(t.c_str()); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) {
      return false;
    }
  }
  return true;
}

// A name that the caller looks for: blanks around it are not part of it. Deletes take the name
// as it is.
enum class Match { looked_up, exact };

std::string wanted_name(const std::string &name, Match match) {
  const std::string t = up_to_zero(name);
  return match == Match::looked_up ? strip_blanks(t) : t;
}

enum class FileState { missing, unreadable, read };

FileState read_content(const std::string &file, std::string &content) {
  std::FILE *f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    return errno == ENOENT ? FileState::missing : FileState::unreadable;
  }
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    content.append(chunk, n);
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok ? FileState::read : FileState::unreadable;
}

std::vector<std::string> lines_of(const std::string &content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = start;
    while (end < content.size() && content[end] != '\n' && content[end] != '\r') {
      ++end;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
    if (end + 1 < content.size() && content[end] == '\r' && content[end + 1] == '\n') {
      ++start;
    }
  }
  return lines;
}

FileState read_lines(const std::string &file, std::vector<std::string> &lines) {
  std::string content;
  const FileState state = read_content(file, content);
  if (state == FileState::read) {
    lines = lines_of(content);
  }
  return state;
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
  const size_t close = t.rfind(']');
  if (t.empty() || t[0] != '[' || close == std::string::npos) {
    return false;
  }
  name = up_to_zero(strip_blanks(t.substr(1, close - 1)));
  return true;
}

// A key line gives its name and value; section lines and blank lines give false.
bool key_line(const std::string &line, std::string &name, std::string &value) {
  std::string section;
  if (strip_blanks(line).empty() || section_name(line, section)) {
    return false;
  }
  const size_t eq = line.find('=');
  name = up_to_zero(strip_blanks(line.substr(0, eq)));
  value = eq == std::string::npos ? std::string() : up_to_zero(strip_blanks(line.substr(eq + 1)));
  return true;
}

// One section's lines: [start, end), its key lines from keys on. The lines before the first
// section line form the section with the empty name, which has no section line.
struct Section {
  std::string name;
  size_t start, keys, end;
};

std::vector<Section> sections_of(const std::vector<std::string> &lines) {
  std::vector<Section> all{{std::string(), 0, 0, lines.size()}};
  std::string name;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (section_name(lines[i], name)) {
      all.back().end = i;
      all.push_back(Section{name, i, i + 1, lines.size()});
    }
  }
  return all;
}

// The first section of that name; nullptr when there is none.
const Section *find_section(const std::vector<Section> &all, const std::string &section,
                            Match match) {
  const std::string wanted = wanted_name(section, match);
  for (const Section &s : all) {
    if (same_name(s.name, wanted)) {
      return &s;
    }
  }
  return nullptr;
}

// The line of the first key of that name in the section; its end when there is none.
size_t find_key(const std::vector<std::string> &lines, const Section &in, const std::string &key,
                Match match) {
  const std::string wanted = wanted_name(key, match);
  std::string name;
  std::string value;
  for (size_t i = in.keys; i < in.end; ++i) {
    if (key_line(lines[i], name, value) && same_name(name, wanted)) {
      return i;
    }
  }
  return in.end;
}

// A value that begins and ends in the same quote, double or single; the quotes are not part of
// it.
bool is_quoted(const std::string &value) {
  return value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0];
}

// Quotes around a value are dropped after it is cut to the read's buffer (profile_value_limit
// characters and the terminating zero), so a quoted value that just fills the buffer loses its last
// character.
std::string value_as_read(const std::string &value) {
  std::string v = value;
  if (is_quoted(v)) {
    const size_t quoted = v.size() - 1; // the closing quote included
    v = v.substr(1, max_value_length);
    if (quoted <= max_value_length + 1) {
      v.pop_back();
    }
  } else if (v.size() > max_value_length) {
    v.resize(max_value_length);
  }
  // The Windows realisation cannot tell a quoted single blank from a missing key.
  return v == " " ? std::string() : v;
}

// The line of the key that a read finds; false when the section or key is missing.
bool find_key_line(const std::vector<std::string> &lines, const std::string &section,
                   const std::string &key, std::string &line) {
  const std::vector<Section> all = sections_of(lines);
  const Section *in = find_section(all, section, Match::looked_up);
  const size_t at = in == nullptr ? 0 : find_key(lines, *in, key, Match::looked_up);
  if (in == nullptr || at == in->end) {
    return false;
  }
  line = lines[at];
  return true;
}

// The four reads, on the lines of a file or of bytes.
std::string value_read(const std::vector<std::string> &lines, const std::string &section,
                       const std::string &key) {
  std::string line;
  std::string name;
  std::string value;
  if (!find_key_line(lines, section, key, line)) {
    return std::string();
  }
  key_line(line, name, value);
  return value_as_read(value);
}

bool has_section(const std::vector<std::string> &lines, const std::string &section) {
  return find_section(sections_of(lines), section, Match::looked_up) != nullptr;
}

int32_t stored_length(const std::vector<std::string> &lines, const std::string &section,
                      const std::string &key) {
  std::string line;
  std::string name;
  std::string value;
  if (!find_key_line(lines, section, key, line)) {
    return 0;
  }
  key_line(line, name, value);
  return static_cast<int32_t>(is_quoted(value) ? value.size() - 2 : value.size());
}

bool has_value(const std::vector<std::string> &lines, const std::string &section,
               const std::string &key) {
  std::string line;
  return find_key_line(lines, section, key, line) && line.find('=') != std::string::npos;
}

} // namespace

std::string read_profile_string(const std::string &section, const std::string &key,
                                const std::string &file) {
  std::vector<std::string> lines;
  return read_lines(file, lines) == FileState::read ? value_read(lines, section, key)
                                                    : std::string();
}

void write_profile_string(const std::string &section, const std::string &key,
                          const std::string &value, const std::string &file) {
  std::vector<std::string> lines;
  const FileState state = read_lines(file, lines);
  if (state == FileState::unreadable) {
    // Rewriting it would lose what cannot be read; a refused write changes nothing.
    return;
  }
  const std::vector<Section> all = sections_of(lines);
  if (text_trim(key).empty()) {
    const Section *in = find_section(all, section, Match::exact);
    if (in != nullptr && in->end > in->start) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(in->start),
                  lines.begin() + static_cast<std::ptrdiff_t>(in->end));
      write_lines(file, lines);
    }
    return;
  }
  if (text_trim(value).empty()) {
    // The first line of the key in any section of that name, not only in the first one.
    const std::string wanted = wanted_name(section, Match::exact);
    for (const Section &in : all) {
      const size_t at =
          same_name(in.name, wanted) ? find_key(lines, in, key, Match::exact) : in.end;
      if (at != in.end) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        write_lines(file, lines);
        return;
      }
    }
    return;
  }
  const Section *in = find_section(all, section, Match::looked_up);
  if (in == nullptr) {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  } else if (const size_t at = find_key(lines, *in, key, Match::looked_up); at != in->end) {
    // The stored spelling of the name stays, as the Windows profile functions keep it.
    lines[at] = lines[at].substr(0, lines[at].find('=')) + "=" + value;
  } else {
    // Behind the section's last line that is not blank.
    size_t insert = in->end;
    while (insert > in->keys && strip_blanks(lines[insert - 1]).empty()) {
      --insert;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), key + "=" + value);
  }
  write_lines(file, lines);
}

bool profile_has_section(const std::string &section, const std::string &file) {
  std::vector<std::string> lines;
  return read_lines(file, lines) == FileState::read && has_section(lines, section);
}

int32_t profile_value_length(const std::string &section, const std::string &key,
                             const std::string &file) {
  std::vector<std::string> lines;
  return read_lines(file, lines) == FileState::read ? stored_length(lines, section, key) : 0;
}

bool profile_has_value(const std::string &section, const std::string &key,
                       const std::string &file) {
  std::vector<std::string> lines;
  return read_lines(file, lines) == FileState::read && has_value(lines, section, key);
}

bool open_profile_bytes(ProfileBytes &profile, const std::string &bytes) {
  profile.bytes = bytes;
  profile.copy.clear();
  return true;
}

void close_profile_bytes(ProfileBytes &profile) { profile.bytes.clear(); }

std::string read_profile_string(const std::string &section, const std::string &key,
                                const ProfileBytes &profile) {
  return value_read(lines_of(profile.bytes), section, key);
}

bool profile_has_section(const std::string &section, const ProfileBytes &profile) {
  return has_section(lines_of(profile.bytes), section);
}

int32_t profile_value_length(const std::string &section, const std::string &key,
                             const ProfileBytes &profile) {
  return stored_length(lines_of(profile.bytes), section, key);
}

bool profile_has_value(const std::string &section, const std::string &key,
                       const ProfileBytes &profile) {
  return has_value(lines_of(profile.bytes), section, key);
}
