// A fresh folder for one test's files, removed with everything in it at the end of the test.
#pragma once

#include "tests/support/file_bytes.h"

#include <cstdio>
#include <filesystem>
#include <string>

struct TempFolder {
  std::filesystem::path path;

  TempFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      path = base / ("zaft-files-" + std::to_string(std::rand()) + "-" + std::to_string(attempt));
      if (std::filesystem::create_directory(path)) {
        break;
      }
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  // The full path of a name in the folder, as the program's callers pass paths.
  std::string file(const std::string &name) const { return (path / name).string(); }
};

inline bool file_exists(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) {
    std::fclose(f);
  }
  return f != nullptr;
}

// The names in the folder, to see that nothing was left behind.
inline int count_entries(const std::filesystem::path &folder) {
  int n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder)) {
    ++n;
  }
  return n;
}
