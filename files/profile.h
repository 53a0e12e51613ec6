// One key of an INI-form file read, set or deleted, or one section deleted. Every call names its
// file; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>

// The key's value, at most 255 characters (as many as a pattern field takes; a longer value is
// cut); the empty text when the file, section or key is missing or the value is empty.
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
