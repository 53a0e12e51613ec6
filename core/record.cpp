/*
 * Moves a set-up between the parameter form and the bytes the device works with. Both directions
 * walk set_up_fields, so that table decides which form field lands at which record offset.
 * upload_from_form ties the steps together: it cleans the pattern fields, builds the record, reads
 * the patterns and then sums the checksum over the result.
 */
#include "core/record.h"

#include "core/fields.h"
#include "core/text.h"

namespace {

// Trims as pattern_from_form does, so the length in the record matches the pattern bytes sent
// behind it.
int32_t trimmed_length(const ParameterForm &form, ControlId id) {
  return text_length(text_trim(get_field_text(form, id)));
}

} // namespace

int32_t get_int32_le(const uint8_t *bytes) {
  // Each byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 as an int
  // would run into the sign bit. FF FF FF FF reads as -1.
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
  for (const SetUpField &f : set_up_fields) {
    if (f.record_offset < 0) {
      continue;
    }
    uint8_t *at = &record[static_cast<size_t>(f.record_offset)];
    const int32_t value = get_field_int(form, f.id);
    // A list owns a single byte; four bytes written at offset 0 or 1 would spill into the
    // neighbouring fields.
    if (is_list_field(f.id)) {
      *at = static_cast<uint8_t>(value & 0xFF);
    } else {
      put_int32_le(at, value);
    }
  }
  put_int32_le(&record[record_offset::pattern_length_ch1],
               trimmed_length(form, control::pattern_ch1));
  put_int32_le(&record[record_offset::pattern_length_ch2],
               trimmed_length(form, control::pattern_ch2));
}

void record_to_form(const DeviceRecord &record, const ParameterForm &form) {
  for (const SetUpField &f : set_up_fields) {
    if (f.record_offset < 0) {
      continue;
    }
    const uint8_t *at = &record[static_cast<size_t>(f.record_offset)];
    // The list byte is read unsigned, so a received value other than 0 or 1 leaves that list with
    // nothing selected.
    set_field_int(form, f.id, is_list_field(f.id) ? *at : get_int32_le(at));
  }
}

int32_t block_mean(const uint8_t *block, int32_t n) {
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += block[i];
  }
  // The division drops the remainder: 200, 201 and 201 sum to 602 and give 200.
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

Upload upload_from_form(const ParameterForm &form) {
  // This must come first, since both the lengths in the record and the pattern bytes are read from
  // the fields it changes.
  strip_pattern_digits(form);
  Upload upload{};
  record_from_form(form, upload.record);
  upload.length1 = pattern_from_form(form, 1, upload.pattern1);
  upload.length2 = pattern_from_form(form, 2, upload.pattern2);
  // An oversized length may exceed the pattern buffer, so summing over it would read past the end.
  if (upload_fits(upload)) {
    upload.checksum = transfer_checksum(upload.record, upload.pattern1.data(), upload.length1,
                                        upload.pattern2.data(), upload.length2);
  }
  return upload;
}
