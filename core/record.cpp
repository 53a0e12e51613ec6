#include "core/record.h"

#include "core/text.h"

namespace {

struct NumberField {
  int32_t offset;
  ControlId control;
};

// Bit durations are ordered by bit value in the record, channel by channel in the form.
constexpr NumberField number_fields[] = {
    {record_offset::start_condition_duration, control::start_condition_duration},
    {record_offset::delay_ch1, control::delay_ch1},
    {record_offset::delay_ch2, control::delay_ch2},
    {record_offset::zero_duration_ch1, control::zero_duration_ch1},
    {record_offset::zero_duration_ch2, control::zero_duration_ch2},
    {record_offset::one_duration_ch1, control::one_duration_ch1},
    {record_offset::one_duration_ch2, control::one_duration_ch2},
    {record_offset::run_count, control::run_count},
};

int32_t trimmed_length(const ParameterForm &form, ControlId id) {
  return text_length(text_trim(get_field_text(form, id)));
}

} // namespace

int32_t get_int32_le(const uint8_t *bytes) {
  const uint32_t v = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                     (static_cast<uint32_t>(bytes[2]) << 16) |
                     (static_cast<uint32_t>(bytes[3]) << 24);
  return static_cast<int32_t>(v);
}

void put_int32_le(uint8_t *bytes, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFFu);
  }
}

void record_from_form(const ParameterForm &form, DeviceRecord &record) {
  record[record_offset::start_condition_ch1] =
      static_cast<uint8_t>(get_field_int(form, control::start_condition_ch1) & 0xFF);
  record[record_offset::start_condition_ch2] =
      static_cast<uint8_t>(get_field_int(form, control::start_condition_ch2) & 0xFF);
  for (const NumberField &f : number_fields) {
    put_int32_le(&record[static_cast<size_t>(f.offset)], get_field_int(form, f.control));
  }
  put_int32_le(&record[record_offset::pattern_length_ch1],
               trimmed_length(form, control::pattern_ch1));
  put_int32_le(&record[record_offset::pattern_length_ch2],
               trimmed_length(form, control::pattern_ch2));
}

void record_to_form(const DeviceRecord &record, const ParameterForm &form) {
  set_field_int(form, control::start_condition_ch1, record[record_offset::start_condition_ch1]);
  set_field_int(form, control::start_condition_ch2, record[record_offset::start_condition_ch2]);
  for (const NumberField &f : number_fields) {
    set_field_int(form, f.control, get_int32_le(&record[static_cast<size_t>(f.offset)]));
  }
}

int32_t block_mean(const uint8_t *block, int32_t n) {
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += block[i];
  }
  return sum / n;
}

int32_t transfer_checksum(const DeviceRecord &record, const uint8_t *pattern1, int32_t length1,
                          const uint8_t *pattern2, int32_t length2) {
  int32_t checksum = block_mean(record.data(), record_size);
  if (length1 >= 1) {
    checksum += block_mean(pattern1, length1);
  }
  if (length2 >= 1) {
    checksum += block_mean(pattern2, length2);
  }
  return checksum;
}
