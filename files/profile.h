// One key of an INI-form file read, set or deleted, or one section deleted. Every call names its
// file, or the file's bytes read before; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

#include "core/form.h"

// The most characters a read gives: as many as a pattern field takes, the longest pattern the
// device holds.
inline constexpr int32_t profile_value_limit = max_pattern_length;

// The key's value, at most profile_value_limit characters (a longer value is cut); the empty text
// when the file, section or key is missing or the value is empty.
std::string read_profile_string(const std::string &section, const std::string &key,
                                const std::string &file);
// A key of spaces only deletes the section; otherwise a value of spaces only deletes the key;
// otherwise the key is set, creating the file and section as needed.
void write_profile_string(const std::string &section, const std::string &key,
                          const std::string &value, const std::string &file);

// Whether the file holds a section of that name (letter case aside); false for a file that does
// not exist or cannot be read.
bool profile_has_section(const std::string &section, const std::string &file);
// The whole length of the key's stored value, however long; 0 when there is none.
int32_t profile_value_length(const std::string &section, const std::string &key,
                             const std::string &file);
// Whether the section holds the key with a value, an empty one too. A key line without "="
// reads as a missing key does, and so is none.
bool profile_has_value(const std::string &section, const std::string &key, const std::string &file);

// An INI-form file's bytes, read once, for reads by the same rules as those of the file itself,
// whatever becomes of the file meanwhile. Natively the reads take the bytes from memory; the
// Windows profile functions read only files, so there they read a private copy of the bytes.
struct ProfileBytes {
  std::string bytes;
  std::string copy; // Windows: the private copy's path
};
// Takes the bytes in for the reads below; false when that failed (on Windows: no copy could be
// written), and then nothing is left behind and nothing is to be read.
bool open_profile_bytes(ProfileBytes &profile, const std::string &bytes);
// Removes what open_profile_bytes made.
void close_profile_bytes(ProfileBytes &profile);
// The reads above, as a file that holds the bytes would give them.
std::string read_profile_string(const std::string &section, const std::string &key,
                                const ProfileBytes &profile);
bool profile_has_section(const std::string &section, const ProfileBytes &profile);
int32_t profile_value_length(const std::string &section, const std::string &key,
                             const ProfileBytes &profile);
bool profile_has_value(const std::string &section, const std::string &key,
                       const ProfileBytes &profile);
