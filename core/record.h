// The 42-byte device record, the transfer checksum and the upload they make up with the patterns.
#pragma once

#include <array>
#include <cstdint>

#include "core/form.h"

// Packed, little-endian; built and read byte by byte.
inline constexpr int32_t record_size = 42;
using DeviceRecord = std::array<uint8_t, record_size>;

namespace record_offset {
inline constexpr int32_t start_condition_ch1 = 0;
inline constexpr int32_t start_condition_ch2 = 1;
inline constexpr int32_t start_condition_duration = 2;
inline constexpr int32_t delay_ch1 = 6;
inline constexpr int32_t delay_ch2 = 10;
inline constexpr int32_t zero_duration_ch1 = 14;
inline constexpr int32_t zero_duration_ch2 = 18;
inline constexpr int32_t one_duration_ch1 = 22;
inline constexpr int32_t one_duration_ch2 = 26;
inline constexpr int32_t run_count = 30;
inline constexpr int32_t pattern_length_ch1 = 34;
inline constexpr int32_t pattern_length_ch2 = 38;
} // namespace record_offset

int32_t get_int32_le(const uint8_t *bytes);
void put_int32_le(uint8_t *bytes, int32_t value);

// Fills all 42 bytes from the form.
void record_from_form(const ParameterForm &form, DeviceRecord &record);
// Writes offsets 0 to 33 into the form; the pattern lengths and pattern fields are untouched.
void record_to_form(const DeviceRecord &record, const ParameterForm &form);

// Integer mean of n unsigned bytes, n >= 1.
int32_t block_mean(const uint8_t *block, int32_t n);
// block_mean of the record plus that of each pattern whose length is at least 1.
int32_t transfer_checksum(const DeviceRecord &record, const uint8_t *pattern1, int32_t length1,
                          const uint8_t *pattern2, int32_t length2);

// What an upload sends: the record, both patterns with their lengths as pattern_from_form gives
// them, and the checksum over them (0 when a pattern does not fit, for nothing is then sent).
struct Upload {
  DeviceRecord record;
  BitPattern pattern1;
  BitPattern pattern2;
  int32_t length1;
  int32_t length2;
  int32_t checksum;
};
// Removes the digits 2 to 9 from the form's pattern fields, as the window does before it sends,
// and makes the upload of what the form then holds.
Upload upload_from_form(const ParameterForm &form);
// Whether both patterns fit the device; an upload that does not is never sent.
constexpr bool upload_fits(const Upload &upload) {
  return pattern_fits(upload.length1) && pattern_fits(upload.length2);
}
