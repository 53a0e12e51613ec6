// Pattern files (*.bmu): one complete set-up as a small INI-form text file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/form.h"

// The name with ".bmu" appended unless it already ends in ".bmu" in any letter case.
std::string ensure_pattern_extension(const std::string &name);

// What a path holds, for callers that must refuse anything but a pattern file: a readable file
// with at least one of the five sections.
enum class PatternFileState { missing, unreadable, not_a_pattern_file, pattern_file };
PatternFileState inspect_pattern_file(const std::string &path);

// The whole lengths of the two patterns as the file stores them (channel 1, channel 2), before
// loading cuts them to what a field takes.
std::array<int32_t, 2> stored_pattern_lengths(const std::string &path);

// The file's whole content for the form's set-up: the 17 lines, each ending in CR LF.
std::string pattern_file_text(const ParameterForm &form);

// Writes the set-up to path. An existing file is replaced only once the whole new content is
// written and closed; false when that failed, path then being as it was before.
bool write_pattern_file(const ParameterForm &form, const std::string &path);
// Whether a pattern file can be saved to path (the folder takes a new file, and path names no
// folder), for callers that must know before they start. Leaves nothing behind.
bool pattern_file_can_be_written(const std::string &path);
// Puts the set-up stored in path into the form. A file that does not exist or cannot be read
// leaves the form as it was; a key that the file lacks empties its field.
void load_pattern_file_from(const ParameterForm &form, const std::string &path);
