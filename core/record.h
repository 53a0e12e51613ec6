// The 42-byte device record and the transfer checksum.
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
