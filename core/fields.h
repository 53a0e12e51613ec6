// The twelve fields of a set-up in one table: where each stands in the window, in a pattern file,
// in the device record and in JSON, and what the operator reads beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/form.h"
#include "core/record.h"

struct SetUpField {
  ControlId id;          // control::...
  const char *section;   // pattern file section
  const char *key;       // pattern file key
  int32_t record_offset; // record_offset::...: one byte for a start condition, else four;
                         // -1 for the two patterns, which travel behind the record
  const char *json_name;
  const char *label; // what the window and the command line call it, in Windows-1252
};

// In the order of the window and of the pattern file. The bit durations stand channel by channel
// here and by bit value in the record.
inline constexpr std::array<SetUpField, control::field_count> set_up_fields = {{
    {control::start_condition_ch1, "Startbedingung", "Kanal1", record_offset::start_condition_ch1,
     "start_condition_ch1", "Startbedingung Kanal 1"},
    {control::start_condition_ch2, "Startbedingung", "Kanal2", record_offset::start_condition_ch2,
     "start_condition_ch2", "Startbedingung Kanal 2"},
    {control::start_condition_duration, "Startbedingung", "Dauer",
     record_offset::start_condition_duration, "start_condition_duration", "Startbedingung Dauer"},
    {control::delay_ch1, "Verzoegerung", "Kanal1", record_offset::delay_ch1, "delay_ch1",
     "Verz\xF6gerung Kanal 1"},
    {control::delay_ch2, "Verzoegerung", "Kanal2", record_offset::delay_ch2, "delay_ch2",
     "Verz\xF6gerung Kanal 2"},
    {control::zero_duration_ch1, "Dauer", "Kanal1_0", record_offset::zero_duration_ch1,
     "zero_duration_ch1", "Dauer '0' Kanal 1"},
    {control::one_duration_ch1, "Dauer", "Kanal1_1", record_offset::one_duration_ch1,
     "one_duration_ch1", "Dauer '1' Kanal 1"},
    {control::zero_duration_ch2, "Dauer", "Kanal2_0", record_offset::zero_duration_ch2,
     "zero_duration_ch2", "Dauer '0' Kanal 2"},
    {control::one_duration_ch2, "Dauer", "Kanal2_1", record_offset::one_duration_ch2,
     "one_duration_ch2", "Dauer '1' Kanal 2"},
    {control::run_count, "Durchlaeufe", "Anzahl", record_offset::run_count, "run_count",
     "Durchl\xE4ufe (0=endlos)"},
    {control::pattern_ch1, "Bitmuster", "Kanal1", -1, "pattern_ch1", "Bitmuster Kanal 1"},
    {control::pattern_ch2, "Bitmuster", "Kanal2", -1, "pattern_ch2", "Bitmuster Kanal 2"},
}};

// The table is indexed by the identifier, so that set_up_field needs no search.
constexpr bool set_up_fields_in_window_order() {
  for (size_t i = 0; i < set_up_fields.size(); ++i) {
    if (set_up_fields[i].id != control::first_field + static_cast<ControlId>(i)) {
      return false;
    }
  }
  return true;
}
static_assert(set_up_fields_in_window_order());

// Whether the entry at index is the first of its section; each section's keys stand together.
constexpr bool opens_section(size_t index) {
  return index == 0 ||
         std::string_view(set_up_fields[index - 1].section) != set_up_fields[index].section;
}

// The entry of one of the twelve identifiers (is_field(id)).
constexpr const SetUpField &set_up_field(ControlId id) {
  return set_up_fields[static_cast<size_t>(id - control::first_field)];
}

// The two bit patterns: texts of 0 and 1 rather than numbers, sent behind the record. False for
// any identifier that is no field.
constexpr bool is_pattern_field(ControlId id) {
  return is_field(id) && set_up_field(id).record_offset < 0;
}
