// The parameter form: the twelve input controls that hold a set-up, reached through a small seam
// so that the same logic runs on the window's controls and on an in-memory form.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using ControlId = int32_t;

// The twelve fields of a set-up, by the identifiers of the window's controls that hold them.
namespace control {
inline constexpr ControlId start_condition_ch1 = 13;
inline constexpr ControlId start_condition_ch2 = 14;
inline constexpr ControlId start_condition_duration = 15;
inline constexpr ControlId delay_ch1 = 16;
inline constexpr ControlId delay_ch2 = 17;
inline constexpr ControlId zero_duration_ch1 = 18;
inline constexpr ControlId one_duration_ch1 = 19;
inline constexpr ControlId zero_duration_ch2 = 20;
inline constexpr ControlId one_duration_ch2 = 21;
inline constexpr ControlId run_count = 22;
inline constexpr ControlId pattern_ch1 = 23;
inline constexpr ControlId pattern_ch2 = 24;
inline constexpr ControlId first_field = start_condition_ch1;
inline constexpr ControlId last_field = pattern_ch2;
inline constexpr int32_t field_count = last_field - first_field + 1;
} // namespace control

// True for the twelve field identifiers.
constexpr bool is_field(ControlId id) {
  return id >= control::first_field && id <= control::last_field;
}
// True for the two start-condition drop-down lists (13, 14).
bool is_list_field(ControlId id);

// The text a field shows when the window is created: "0" for the lists (item "0" selected),
// the numbers and the two initial patterns. Empty for any other identifier.
std::string initial_field_text(ControlId id);

// The realisation behind the field operations. get_text gives an edit field's text or, for a
// list, the text of its selected item ("" when none); set_text replaces an edit field's text;
// select_item selects a list item by index, any index but 0 and 1 leaving none selected.
struct ParameterForm {
  void *context;
  std::string (*get_text)(void *context, ControlId id);
  void (*set_text)(void *context, ControlId id, const std::string &text);
  void (*select_item)(void *context, ControlId id, int32_t index);
};

std::string get_field_text(const ParameterForm &form, ControlId id);
void set_field_text(const ParameterForm &form, ControlId id, const std::string &text);
int32_t get_field_int(const ParameterForm &form, ControlId id);
// A number field gets int_to_text(value); a list selects the item of that index.
void set_field_int(const ParameterForm &form, ControlId id, int32_t value);

// In-memory form following the controls' rules: each list offers "0" and "1", texts are kept
// uncut. Indexed by the field's identifier less control::first_field.
struct MemoryForm {
  std::array<std::string, control::field_count> text;
  std::array<int32_t, control::field_count> selection; // lists only: -1 (none), 0 or 1
};
// Fills the form with the initial values of a new window.
void init_memory_form(MemoryForm &memory);
ParameterForm memory_form(MemoryForm &memory);

// One channel's pattern, one byte per character of the trimmed pattern text.
inline constexpr int32_t pattern_buffer_size = 256;
using BitPattern = std::array<uint8_t, pattern_buffer_size>;

// The most bits the device holds per channel.
inline constexpr int32_t max_pattern_length = 255;

// Reads the channel's pattern field (channel 1: control 23, any other: 24), trimmed of spaces,
// into the buffer and returns the text's length. A pattern longer than the device holds cannot
// be sent: then no byte is written and the returned length exceeds max_pattern_length, which
// callers test with pattern_fits.
int32_t pattern_from_form(const ParameterForm &form, int32_t channel, BitPattern &pattern);
constexpr bool pattern_fits(int32_t length) { return length <= max_pattern_length; }
// Writes the decimal texts of the first length bytes (read unsigned) into the channel's field.
// length is clamped to the buffer.
void pattern_to_form(const ParameterForm &form, int32_t channel, const BitPattern &pattern,
                     int32_t length);
// Removes the digits 2 to 9 from both pattern fields.
void strip_pattern_digits(const ParameterForm &form);
