/*
 * Checks the 42-byte device record in both directions, form to record and back, along with the
 * checksum and the upload built from them. The tests encode a form and look at raw bytes, or put
 * bytes into a record and look at the field texts it yields. Patterns travel apart from the
 * record, which holds just their lengths, so they are fetched with pattern_from_form and summed
 * separately. The checksum is the truncated mean of the record plus the truncated mean of each
 * pattern.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record.h"

namespace {

class RecordTest : public ::testing::Test {
protected:
  void SetUp() override { init_memory_form(memory); }
  MemoryForm memory{};
  ParameterForm form = memory_form(memory);
  DeviceRecord record{};
};

TEST_F(RecordTest, InitialFormEncodesToTheKnownBytesAndChecksum) {
  record_from_form(form, record);
  // Numbers are stored low byte first: 1000 is E8 03 00 00, 250 is FA 00 00 00 and the pattern
  // length 23 is 17 00 00 00. The bytes add up to 235 + 4 * 250 + 2 * 23 = 1281, and 1281 / 42 is
  // cut to 30.
  const DeviceRecord expected = {0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00,
                                 0xFA, 0x00, 0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x17, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00};
  EXPECT_EQ(record, expected);
  EXPECT_EQ(block_mean(record.data(), record_size), 30);

  BitPattern p1{}, p2{};
  const int32_t l1 = pattern_from_form(form, 1, p1);
  const int32_t l2 = pattern_from_form(form, 2, p2);
  ASSERT_EQ(l1, 23);
  // Twelve of the 23 bytes are 1, so the mean is cut to 0 and the patterns add nothing to the 30
  // of the record.
  EXPECT_EQ(block_mean(p1.data(), l1), 0);
  EXPECT_EQ(transfer_checksum(record, p1.data(), l1, p2.data(), l2), 30);
}

// The record groups the four durations by bit value, not by channel: zero of channel 1, zero of
// channel 2, one of channel 1, one of channel 2. Hence 1, 3, 2, 4 in bytes 14 to 29.
TEST_F(RecordTest, BitDurationsTravelInValueOrder) {
  set_field_text(form, control::zero_duration_ch1, "1");
  set_field_text(form, control::one_duration_ch1, "2");
  set_field_text(form, control::zero_duration_ch2, "3");
  set_field_text(form, control::one_duration_ch2, "4");
  record_from_form(form, record);
  const std::vector<uint8_t> durations(record.begin() + 14, record.begin() + 30);
  EXPECT_EQ(durations, (std::vector<uint8_t>{1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}));

  // Decoding into a second form, whose durations start at 250, shows that the texts come from the
  // record and are not left over from the first form.
  MemoryForm other{};
  init_memory_form(other);
  const ParameterForm back = memory_form(other);
  record_to_form(record, back);
  EXPECT_EQ(get_field_text(back, control::zero_duration_ch1), "1");
  EXPECT_EQ(get_field_text(back, control::one_duration_ch1), "2");
  EXPECT_EQ(get_field_text(back, control::zero_duration_ch2), "3");
  EXPECT_EQ(get_field_text(back, control::one_duration_ch2), "4");
}

TEST_F(RecordTest, NegativeValuesAreTwosComplementBothWays) {
  set_field_text(form, control::run_count, "-1");
  record_from_form(form, record);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 30, record.begin() + 34),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

  put_int32_le(&record[record_offset::run_count], -1);
  put_int32_le(&record[record_offset::delay_ch2], INT32_MIN);
  record_to_form(record, form);
  EXPECT_EQ(get_field_text(form, control::run_count), "-1");
  EXPECT_EQ(get_field_text(form, control::delay_ch2), "-2147483648");
}

TEST_F(RecordTest, LittleEndianFieldsAtOddOffsets) {
  // Four different bytes expose any swap in the order. The field starts at byte 2, which is no
  // multiple of four.
  set_field_text(form, control::start_condition_duration, "$12345678");
  record_from_form(form, record);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 2, record.begin() + 6),
            (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(get_int32_le(&record[2]), 0x12345678);
}

TEST_F(RecordTest, StartConditionOutsideTheListClearsTheSelection) {
  record_from_form(form, record);
  // 2 is no item of the list, so decoding clears the selection, and encoding a cleared selection
  // writes 0. A record therefore need not survive the trip through the form unchanged: this 2
  // comes back as 0.
  record[record_offset::start_condition_ch1] = 2;
  record[record_offset::start_condition_ch2] = 1;
  record_to_form(record, form);
  EXPECT_EQ(get_field_text(form, control::start_condition_ch1), "");
  EXPECT_EQ(get_field_text(form, control::start_condition_ch2), "1");
  record_from_form(form, record);
  EXPECT_EQ(record[record_offset::start_condition_ch1], 0);
  EXPECT_EQ(record[record_offset::start_condition_ch2], 1);
}

TEST_F(RecordTest, RecordToFormLeavesPatternsAlone) {
  record.fill(0);
  put_int32_le(&record[record_offset::pattern_length_ch1], 5);
  record_to_form(record, form);
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "10101001101101100101010");
  // The initial duration was "1000", so the "0" proves that the record was decoded although the
  // pattern text kept its 23 characters beside a stated length of 5.
  EXPECT_EQ(get_field_text(form, control::start_condition_duration), "0");
}

TEST_F(RecordTest, PatternLengthsAreThoseOfTheTrimmedTexts) {
  set_field_text(form, control::pattern_ch1, " 101 ");
  set_field_text(form, control::pattern_ch2, "");
  record_from_form(form, record);
  EXPECT_EQ(get_int32_le(&record[record_offset::pattern_length_ch1]), 3);
  EXPECT_EQ(get_int32_le(&record[record_offset::pattern_length_ch2]), 0);

  BitPattern p1{}, p2{};
  const int32_t l1 = pattern_from_form(form, 1, p1);
  const int32_t l2 = pattern_from_form(form, 2, p2);
  EXPECT_EQ(l1, 3);
  EXPECT_EQ(l2, 0);
  // "101" has a mean of 0; only the record and channel 1 contribute.
  EXPECT_EQ(transfer_checksum(record, p1.data(), l1, p2.data(), l2),
            block_mean(record.data(), record_size));
  // The whole buffer is set but just the first l1 = 3 bytes count: their mean rises from 2 / 3,
  // cut to 0, to exactly 1.
  p1.fill(1);
  EXPECT_EQ(transfer_checksum(record, p1.data(), l1, p2.data(), l2),
            block_mean(record.data(), record_size) + 1);
}

// The upload sends what the form holds once the digits 2 to 9 are gone from its patterns, and
// the form shows them gone; a pattern longer than the device holds is neither read nor summed.
TEST_F(RecordTest, TheUploadIsThatOfTheFormWithoutTheDigitsTwoToNine) {
  const std::string ones_255(255, '1');
  const struct {
    std::string pattern1, pattern2;
    std::string field1, field2; // the fields afterwards
    std::vector<uint8_t> bytes1;
    bool fits;
    // For " 1201 " the lengths are 3 and 0, so the record sums to 1235 + 3 = 1238, mean 29, and 1,
    // 0, 1 adds 0. With 255 ones the record has 1490 / 42, cut to 35, and the pattern adds 1: 36.
    // The text of 255 ones and a 2 fits because digits are stripped before the length is judged.
    // An upload that doesn't fit has checksum 0.
    int32_t checksum; // the record's mean (lengths count in it) plus each pattern's
  } cases[] = {
      {" 1201 ", "9", " 101 ", "", {1, 0, 1}, true, 29},
      {"1a1", "", "1a1", "", {1, 0, 1}, true, 29},
      {ones_255 + "2", "", ones_255, "", std::vector<uint8_t>(255, 1), true, 36},
      {"1", std::string(5000, '1'), "1", std::string(5000, '1'), {}, false, 0},
      {ones_255 + "1", "0", ones_255 + "1", "0", {}, false, 0},
  };
  for (const auto &c : cases) {
    init_memory_form(memory);
    set_field_text(form, control::pattern_ch1, c.pattern1);
    set_field_text(form, control::pattern_ch2, c.pattern2);
    const Upload upload = upload_from_form(form);
    EXPECT_EQ(get_field_text(form, control::pattern_ch1), c.field1) << c.pattern1;
    EXPECT_EQ(get_field_text(form, control::pattern_ch2), c.field2) << c.pattern1;
    EXPECT_EQ(upload_fits(upload), c.fits) << c.pattern1;
    EXPECT_EQ(upload.checksum, c.checksum) << c.pattern1;
    if (c.fits) {
      // Must come after upload_from_form, which strips the form's own fields. Encoded earlier, "
      // 1201 " would give a length of 4 instead of 3.
      record_from_form(form, record);
      EXPECT_EQ(upload.record, record) << c.pattern1;
      ASSERT_EQ(upload.length1, static_cast<int32_t>(c.bytes1.size())) << c.pattern1;
      EXPECT_EQ(
          std::vector<uint8_t>(upload.pattern1.begin(), upload.pattern1.begin() + upload.length1),
          c.bytes1)
          << c.pattern1;
    }
  }
}

TEST(BlockMean, ReadsBytesUnsignedAndTruncates) {
  const uint8_t ff01[] = {0xFF, 0x01};
  const uint8_t a[] = {1, 1, 0};
  const uint8_t b[] = {1, 1, 1};
  const uint8_t nine[] = {9};
  // 255 + 1 = 256, halved to 128. Read as signed bytes, FF 01 would be -1 and 1 with a mean of 0.
  EXPECT_EQ(block_mean(ff01, 2), 128);
  EXPECT_EQ(block_mean(a, 3), 0);
  EXPECT_EQ(block_mean(b, 3), 1);
  EXPECT_EQ(block_mean(nine, 1), 9);
  std::vector<uint8_t> full(1024, 0xFF);
  EXPECT_EQ(block_mean(full.data(), 1024), 255);
}

// A record full of 42 has the mean 42 and a pattern of ones adds 1. A pattern with a length of
// zero or below is left out of the sum, so the results are 43, 43 and 44.
TEST(TransferChecksum, NegativeLengthsAddNothing) {
  DeviceRecord record{};
  record.fill(42);
  const uint8_t ones[] = {1, 1};
  EXPECT_EQ(transfer_checksum(record, ones, -4, ones, 2), 43);
  EXPECT_EQ(transfer_checksum(record, ones, 2, ones, 0), 43);
  EXPECT_EQ(transfer_checksum(record, ones, 2, ones, 2), 44);
}

} // namespace
