// A pattern file read once, for a run that must check, show and send one and the same content:
// its bytes and every value that the window and the strict check read of them, taken in one
// opening of the file, so that a file saved meanwhile changes none of it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/form.h"
#include "files/pattern_file.h"

// One key of the file as the profile functions read it.
struct StoredValue {
  bool present;     // the key stands with a value, an empty one too (profile_has_value)
  std::string text; // what a read gives, as the window loads it (read_profile_string)
  int32_t length;   // the whole stored length (profile_value_length)
};

struct PatternSnapshot {
  PatternFileState state; // as inspect_pattern_file tells it
  std::string bytes;      // the file's content; empty unless it was read
  // By the fields' order (set_up_fields); all missing unless the file was read.
  std::array<StoredValue, control::field_count> values;
};

// Opens the file once, refusing it as inspect_pattern_file does, and reads it whole.
PatternSnapshot read_pattern_snapshot(const std::string &path);
// What the path holds, from one such opening.
PatternFileState inspect_pattern_file(const std::string &path);
// Whether the bytes were read: pattern_file, or not_a_pattern_file (which reads as empty).
bool snapshot_was_read(const PatternSnapshot &snapshot);
const StoredValue &stored_value(const PatternSnapshot &snapshot, ControlId id);

// Puts the snapshot's set-up into the form as load_pattern_file_from puts the file's; a file
// that was not read leaves the form as it was.
void load_pattern_snapshot(const ParameterForm &form, const PatternSnapshot &snapshot);
// The whole lengths of the two patterns as the file stores them (channel 1, channel 2), before
// loading cuts them to what a field takes; 0 for a file that was not read.
std::array<int32_t, 2> stored_pattern_lengths(const PatternSnapshot &snapshot);
