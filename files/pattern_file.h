// Pattern files (*.bmu): one complete set-up as a small INI-form text file.
#pragma once

#include <cstdint>
#include <string>

#include "core/form.h"

// The name with ".bmu" appended unless it already ends in ".bmu" in any letter case.
std::string ensure_pattern_extension(const std::string &name);

// A pattern file is under 1 KiB; anything larger is refused unread.
inline constexpr int32_t max_pattern_file_size = 64 * 1024;

// What a path holds, for callers that must refuse anything but a pattern file: a readable
// regular file of at most max_pattern_file_size bytes with at least one of the five sections.
// A folder, a device or a pipe is not_a_regular_file; nothing is opened that could block.
enum class PatternFileState {
  missing,
  unreadable,
  not_a_regular_file,
  too_large,
  not_a_pattern_file,
  pattern_file
};

// The file's whole content for the form's set-up: the 17 lines, each ending in CR LF.
std::string pattern_file_text(const ParameterForm &form);

// Writes the set-up to path. An existing file is replaced only once the whole new content is
// written and closed; false when that failed, path then being as it was before.
bool write_pattern_file(const ParameterForm &form, const std::string &path);
// Whether path names something that exists and is neither a regular file nor a folder: a device
// such as /dev/null, or a pipe. A set-up for it is written to it as named, in place.
bool names_stream(const std::string &path);
// Whether path names an existing folder, where a run writes a file for each of several devices.
bool names_folder(const std::string &path);
// Writes the set-up's text into such a stream; false when it does not take all of it.
bool write_pattern_stream(const ParameterForm &form, const std::string &path);
// Whether a pattern file can be saved to path (the folder takes a new file, and path names no
// folder), for callers that must know before they start. Leaves nothing behind.
bool pattern_file_can_be_written(const std::string &path);
// How a loaded value goes into its field: a list selects the item of its number, any other field
// takes the text.
void load_field_value(const ParameterForm &form, ControlId id, const std::string &value);
// Puts the set-up stored in path into the form, reading the file anew for each value ("Laden";
// a run that checks what it sends reads a PatternSnapshot instead). A file that does not exist or
// cannot be read, or that is refused (not a regular file, larger than max_pattern_file_size),
// leaves the form as it was; a key that the file lacks empties its field.
void load_pattern_file_from(const ParameterForm &form, const std::string &path);
