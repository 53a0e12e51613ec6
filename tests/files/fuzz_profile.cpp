// The native INI reader and writer on arbitrary file bytes: reads must stay within bounds and
// at most 254 characters, and a key that is set reads back as set while the other keys keep
// their values.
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
    check(values[i].size() <= 254 && values[i].find('\0') == std::string::npos);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // On tmpfs where there is one: the writer's fsync costs nothing there.
  static const std::string file = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/fuzz_profile_" + std::to_string(getpid()) + ".ini";
  std::FILE *f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::string before[4];
  read_all(file, before);
  write_profile_string("Bitmuster", "Kanal1", "0101", file);
  check(read_profile_string("bitmuster", "KANAL1", file) == "0101");
  std::string after[4];
  read_all(file, after);
  for (size_t i = 0; i < 4; ++i) {
    check(after[i] == before[i]);
  }
  write_profile_string("Bitmuster", "Kanal1", "", file);
  check(read_profile_string("Bitmuster", "Kanal1", file).empty());
  read_all(file, after);
  for (size_t i = 0; i < 4; ++i) {
    check(after[i] == before[i]);
  }
  std::remove(file.c_str());
  return 0;
}
