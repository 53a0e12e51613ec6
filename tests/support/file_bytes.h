// Whole files as byte strings, for tests that compare what the program wrote.
#pragma once

#include <cstdio>
#include <string>

#include "files/replace_file.h"

// The file's bytes; empty when it cannot be read.
inline std::string read_bytes(const std::string &path) {
  std::string content;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return content;
  }
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    content.append(chunk, n);
  }
  std::fclose(f);
  return content;
}

// Replaces the file's content; true when every byte was written.
inline bool write_bytes(const std::string &path, const std::string &content) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return false;
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  return std::fclose(f) == 0 && written;
}

// Replaces the file's content at one stroke, so that a program that reads it meanwhile (the
// simulator its control file) finds the old content or the new, never an empty or half-written
// file. It links the program's own file replacement (zaft_profile).
inline bool replace_bytes(const std::string &path, const std::string &content) {
  Replacement file;
  if (!begin_replacement(file, path)) {
    return false;
  }
  write_replacement(file, content);
  return finish_replacement(file);
}
