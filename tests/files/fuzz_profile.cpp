// The native INI reader and writer on arbitrary file bytes, held to what the Windows profile
// functions (under Wine) do as well. Wine writes the whole file anew from what it has read, and
// for some files that changes what they read; each property says where it holds.
// - A read gives at most 255 characters and no zero byte.
// - A delete takes only the first line of a key that stands more than once, so one delete for
//   each line of the key leaves it reading empty.
// - A key that is set reads back as set, whatever the letter case of the names asked for; not
//   where the first line the rewrite writes (blank lines and section lines of a blank name are
//   not written) starts with a byte-order mark, which then sets the file's encoding.
// - The set and the delete leave the other keys as they were, and after a set and a delete the
//   key reads as after the delete alone (which may find nothing and write nothing); not where
//   the file has that byte-order mark, a zero byte (the rewrite ends names and values at it) or
//   a section line of a blank name (the rewrite drops it, and its keys join the section before).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "files/profile.h"

namespace {

struct Key {
  const char *section, *key;
};
constexpr Key watched[] = {{"Startbedingung", "Kanal1"},
                           {"Bitmuster", "Kanal2"},
                           {"Fenster", "X"},
                           {"Kommunikation", "COM"}};

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

void read_all(const std::string &file, std::string (&values)[4]) {
  for (size_t i = 0; i < 4; ++i) {
    values[i] = read_profile_string(watched[i].section, watched[i].key, file);
    check(values[i].size() <= 255 && values[i].find('\0') == std::string::npos);
  }
}

void check_unchanged(const std::string &file, const std::string (&before)[4]) {
  std::string after[4];
  read_all(file, after);
  for (size_t i = 0; i < 4; ++i) {
    check(after[i] == before[i]);
  }
}

void write_file(const std::string &file, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen(file.c_str(), "wb");
  check(f != nullptr);
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// What the profile functions take for blanks around lines and names.
constexpr const char *blanks = "\t\n\v\f\r\x1a ";

std::string strip_blanks(const std::string &t) {
  const size_t begin = t.find_first_not_of(blanks);
  return begin == std::string::npos ? std::string()
                                    : t.substr(begin, t.find_last_not_of(blanks) + 1 - begin);
}

enum class Rewrite { reads_alike, changes_other_keys, changes_encoding };

// What Wine's rewrite does to the file (see above).
Rewrite wine_rewrite(const std::string &content) {
  Rewrite found =
      content.find('\0') == std::string::npos ? Rewrite::reads_alike : Rewrite::changes_other_keys;
  bool first = true;
  size_t start = 0;
  while (start < content.size()) {
    const size_t end = std::min(content.find_first_of("\r\n", start), content.size());
    const std::string line = strip_blanks(content.substr(start, end - start));
    start = end + 1;
    const size_t close = line.rfind(']');
    if (line.starts_with('[') && close != std::string::npos &&
        strip_blanks(line.substr(1, close - 1)).empty()) {
      found = Rewrite::changes_other_keys;
    } else if (!line.empty() && first) {
      // The first line that the rewrite writes.
      if (line.starts_with("\xEF\xBB\xBF") || line.starts_with("\xFF\xFE") ||
          line.starts_with("\xFE\xFF")) {
        return Rewrite::changes_encoding;
      }
      first = false;
    }
  }
  return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // On tmpfs where there is one: the writer's fsync costs nothing there.
  static const std::string file = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/fuzz_profile_" + std::to_string(getpid()) + ".ini";
  const std::string content(reinterpret_cast<const char *>(data), size);
  const Rewrite rewrite = wine_rewrite(content);
  const bool alike = rewrite == Rewrite::reads_alike;
  write_file(file, data, size);

  std::string before[4];
  read_all(file, before);
  write_profile_string("Bitmuster", "Kanal1", "0101", file);
  check(rewrite == Rewrite::changes_encoding ||
        read_profile_string("bitmuster", "KANAL1", file) == "0101");
  if (alike) {
    check_unchanged(file, before);
  }
  write_profile_string("Bitmuster", "Kanal1", "", file);
  const std::string after_set_and_delete = read_profile_string("Bitmuster", "Kanal1", file);
  if (alike) {
    check_unchanged(file, before);
  }

  write_file(file, data, size);
  write_profile_string("Bitmuster", "Kanal1", "", file);
  std::string left = read_profile_string("Bitmuster", "Kanal1", file);
  if (alike) {
    check(left == after_set_and_delete);
  }
  // No more lines of the key than lines in the file.
  for (size_t n = static_cast<size_t>(std::count(content.begin(), content.end(), '\n') +
                                      std::count(content.begin(), content.end(), '\r'));
       !left.empty() && n > 0; --n) {
    write_profile_string("Bitmuster", "Kanal1", "", file);
    left = read_profile_string("Bitmuster", "Kanal1", file);
  }
  check(left.empty());
  std::remove(file.c_str());
  return 0;
}
