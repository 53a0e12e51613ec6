/*
 * Turns a single opening of a pattern file into a snapshot that later steps use instead of the
 * file. The access check yields state and bytes together; the bytes are then opened as a profile,
 * searched for a known section and read key by key. Loading the form and asking for lengths both
 * go through stored_value, so they agree even if the file changes on disk meanwhile.
 */
#include "files/pattern_snapshot.h"

#include "core/fields.h"
#include "files/file_access.h"
#include "files/profile.h"

namespace {

// What a file is by its access alone; a readable one stands as a pattern file until its sections
// are looked at.
PatternFileState state_of(FileAccess access) {
  switch (access) {
  case FileAccess::missing:
    return PatternFileState::missing;
  case FileAccess::unreadable:
    return PatternFileState::unreadable;
  case FileAccess::not_a_regular_file:
    return PatternFileState::not_a_regular_file;
  case FileAccess::too_large:
    return PatternFileState::too_large;
  case FileAccess::readable:
    break;
  }
  return PatternFileState::pattern_file;
}

bool has_a_pattern_section(const ProfileBytes &profile) {
  for (size_t i = 0; i < set_up_fields.size(); ++i) {
    if (opens_section(i) && profile_has_section(set_up_fields[i].section, profile)) {
      return true;
    }
  }
  return false;
}

StoredValue stored(const ProfileBytes &profile, const SetUpField &f) {
  // "Anzahl=" and a missing key both give empty text and length 0; only present tells them apart.
  // A length above the text's size can show that the read cut the value.
  return StoredValue{profile_has_value(f.section, f.key, profile),
                     read_profile_string(f.section, f.key, profile),
                     profile_value_length(f.section, f.key, profile)};
}

} // namespace

PatternSnapshot read_pattern_snapshot(const std::string &path) {
  // Value-initialised, so an early return leaves every value missing, with length 0.
  PatternSnapshot snapshot{};
  snapshot.state = state_of(file_access(path, max_pattern_file_size, &snapshot.bytes));
  if (snapshot.state != PatternFileState::pattern_file) {
    return snapshot;
  }
  ProfileBytes profile{};
  if (!open_profile_bytes(profile, snapshot.bytes)) {
    snapshot.state = PatternFileState::unreadable;
    // Keeps the rule that bytes are empty unless the file was read. Nothing needs closing after a
    // failed open.
    snapshot.bytes.clear();
    return snapshot;
  }
  snapshot.state = has_a_pattern_section(profile) ? PatternFileState::pattern_file
                                                  : PatternFileState::not_a_pattern_file;
  // Runs for not_a_pattern_file too, since snapshot_was_read counts that state as read.
  for (size_t i = 0; i < set_up_fields.size(); ++i) {
    snapshot.values[i] = stored(profile, set_up_fields[i]);
  }
  close_profile_bytes(profile);
  return snapshot;
}

PatternFileState inspect_pattern_file(const std::string &path) {
  return read_pattern_snapshot(path).state;
}

bool snapshot_was_read(const PatternSnapshot &snapshot) {
  return snapshot.state == PatternFileState::pattern_file ||
         snapshot.state == PatternFileState::not_a_pattern_file;
}

const StoredValue &stored_value(const PatternSnapshot &snapshot, ControlId id) {
  // Needs the id of a set-up field, as the index is unchecked, and set_up_fields in id order,
  // since values are filled by table position.
  return snapshot.values[static_cast<size_t>(id - control::first_field)];
}

void load_pattern_snapshot(const ParameterForm &form, const PatternSnapshot &snapshot) {
  if (!snapshot_was_read(snapshot)) {
    return;
  }
  for (const SetUpField &f : set_up_fields) {
    // A key that the file lacks arrives as empty text and so empties a text field.
    load_field_value(form, f.id, stored_value(snapshot, f.id).text);
  }
}

std::array<int32_t, 2> stored_pattern_lengths(const PatternSnapshot &snapshot) {
  return {stored_value(snapshot, control::pattern_ch1).length,
          stored_value(snapshot, control::pattern_ch2).length};
}
