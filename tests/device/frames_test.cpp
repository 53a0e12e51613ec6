/*
 * Checks the byte layouts exchanged with a device: encoding an upload frame and comparing two by
 * field, reading the checksum text and completion mark of an upload reply, and taking a read-out
 * reply apart. Helpers build records, patterns and marked checksum texts as byte vectors, which
 * the tests join into expected frames or into replies. Malformed read-out replies are put together
 * by hand with a fixed checksum text; well-formed ones come from one builder that states the
 * computed checksum. The tests share no state, so they can run in whatever order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies just the first size bytes, so that comparing with an expected vector also checks the
// frame's length and leaves out what the buffer holds behind its end.
Bytes frame_bytes(const UploadFrame &frame) {
  return Bytes(frame.bytes.begin(), frame.bytes.begin() + frame.size);
}

// Zero but for three little-endian numbers, so a test can overwrite one byte and know all that
// surrounds it; 1000 is stored as E8 03 00 00. The lengths go in unchecked, which lets tests state
// -5 or 257. Whoever calls this supplies the pattern bytes to match, or leaves them out on
// purpose.
DeviceRecord record_with_lengths(int32_t length1, int32_t length2) {
  DeviceRecord record{};
  put_int32_le(&record[record_offset::start_condition_duration], 1000);
  put_int32_le(&record[record_offset::pattern_length_ch1], length1);
  put_int32_le(&record[record_offset::pattern_length_ch2], length2);
  return record;
}

// The left side is taken by value: a chain of sums hands one growing temporary along, and named
// operands stay unchanged.
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes record_bytes(const DeviceRecord &record) { return Bytes(record.begin(), record.end()); }

// "23" becomes four bytes: begin mark, '2', '3', end mark. The text goes in unchecked.
Bytes checksum_bytes(const std::string &digits) {
  Bytes b;
  b.push_back(checksum_begin_mark);
  for (char c : digits) {
    b.push_back(static_cast<uint8_t>(c));
  }
  b.push_back(checksum_end_mark);
  return b;
}

TEST(UploadFrame, PartsAndSizes) {
  BitPattern ones{}, p2{};
  // The whole buffer holds ones, so the length argument alone decides how many of them reach the
  // frame.
  ones.fill(1);
  p2[0] = 1;
  p2[2] = 1;
  const DeviceRecord record = record_with_lengths(0, 0);

  // Length 0 must win over the ones in the buffer. An empty pattern still takes one byte, its
  // mark, which makes 1 + 42 + 1 + 1 = 45 bytes.
  const UploadFrame empty = encode_upload_frame(record, ones, 0, p2, 0);
  const Bytes both_empty =
      Bytes{start_mark} + record_bytes(record) + Bytes{empty_pattern_mark, empty_pattern_mark};
  EXPECT_EQ(frame_bytes(empty), both_empty);

  const UploadFrame mixed = encode_upload_frame(record, ones, 0, p2, 3);
  const Bytes one_empty =
      Bytes{start_mark} + record_bytes(record) + Bytes{empty_pattern_mark, 1, 0, 1};
  EXPECT_EQ(frame_bytes(mixed), one_empty);
  // Start mark, record, pattern 1, pattern 2, each beginning where the one before ends: 0 + 1 = 1,
  // 1 + 42 = 43, 43 + 1 = 44. The empty pattern 1 has length 1 here because its mark counts,
  // whereas a read-out reports an empty pattern with length 0.
  const FramePart expected[] = {{0, 1}, {1, 42}, {43, 1}, {44, 3}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mixed.parts[i].offset, expected[i].offset) << i;
    EXPECT_EQ(mixed.parts[i].length, expected[i].length) << i;
  }

  // 1 + 42 + 255 + 255 = 553 bytes. Pattern 2 starts at 1 + 42 + 255 = 298 and ends at index 552.
  const UploadFrame full = encode_upload_frame(record, ones, 255, ones, 255);
  EXPECT_EQ(full.size, 553);
  EXPECT_EQ(full.parts[3].offset, 298);
  EXPECT_EQ(full.bytes[552], 1);
}

// Two set-ups compare by their bytes: values that read alike as texts still differ, and each
// difference is put down to its field.
TEST(UploadFrame, SetUpsCompareByTheirBytes) {
  BitPattern ones{};
  ones.fill(1);
  const UploadFrame base = encode_upload_frame(record_with_lengths(3, 0), ones, 3, ones, 0);
  struct Case {
    const char *what;
    UploadFrame other;
    // In the order of set_up_fields, as the vectors are compared element by element.
    std::vector<ControlId> differing;
  };
  DeviceRecord more_runs = record_with_lengths(3, 0);
  put_int32_le(&more_runs[record_offset::run_count], 256); // only its second byte
  BitPattern two = ones;
  two[1] = 2; // shown as "1" like a 1
  // The shorter pattern 1 also moves pattern 2 from offset 46 to 45, yet pattern 1 alone may be
  // reported: comparing bytes at equal frame positions would blame pattern 2 as well. With -1
  // beside 0 both frames carry an empty pattern 2, so the difference lies in the length bytes of
  // the record.
  const Case cases[] = {
      {"the same", encode_upload_frame(record_with_lengths(3, 0), ones, 3, ones, 0), {}},
      {"a run count", encode_upload_frame(more_runs, ones, 3, ones, 0), {control::run_count}},
      {"a negative length beside 0 (both empty)",
       encode_upload_frame(record_with_lengths(3, -1), ones, 3, ones, -1),
       {control::pattern_ch2}},
      {"a pattern byte 2",
       encode_upload_frame(record_with_lengths(3, 0), two, 3, ones, 0),
       {control::pattern_ch1}},
      {"a shorter pattern",
       encode_upload_frame(record_with_lengths(2, 0), ones, 2, ones, 0),
       {control::pattern_ch1}},
  };
  for (const Case &c : cases) {
    std::vector<ControlId> differing;
    for (const SetUpField &f : set_up_fields) {
      if (field_differs(base, c.other, f)) {
        differing.push_back(f.id);
      }
    }
    EXPECT_EQ(differing, c.differing) << c.what;
    // The overall comparison has to agree with the field loop: true exactly when no field differs.
    EXPECT_EQ(same_set_up(base, c.other), c.differing.empty()) << c.what;
  }
}

// The checksum text comes back as it stands, unparsed, so " 7" keeps its space. The completion
// mark is judged independently of it and may even come first.
TEST(UploadReply, ChecksumTextAndCompletionMark) {
  struct Case {
    const char *name;
    std::string reply;
    std::optional<std::string> text;
    bool complete;
  };
  // Kept apart from the digits because a hex escape takes in every hex digit that follows:
  // "\xCA30" would be one oversized character, not a mark and "30".
  const std::string ca = "\xCA", cb = "\xCB", ce = "\xCE";
  // Built by count, since a string made from the literal "\0" would be empty.
  const std::string zero(1, '\0');
  // In "end before begin" another end mark follows the 12, but the first end mark decides, so
  // there is no text. A zero byte hides what comes after it: with the completion mark behind the
  // zero, "5" is still found while the reply counts as incomplete.
  const Case cases[] = {
      {"plain", ca + "30" + cb + ce, "30", true},
      {"completion first", ce + ca + " 7" + cb, " 7", true},
      {"adjacent marks state no checksum", ca + cb + ce, std::nullopt, true},
      {"no digit between the marks", ca + "  " + cb, std::nullopt, false},
      {"end before begin", cb + ca + "12" + cb + ce, std::nullopt, true},
      {"no end", ca + "12", std::nullopt, false},
      {"zero byte ends the text", "x" + zero + ca + "12" + cb + ce, std::nullopt, false},
      {"marks before the zero count", ca + "5" + cb + zero + ce, "5", false},
      {"empty", "", std::nullopt, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(extract_checksum_text(c.reply), c.text) << c.name;
    EXPECT_EQ(has_completion_mark(c.reply), c.complete) << c.name;
  }
}

// The result is an index, or -1 for no match, and the count bounds the search: with count 1 the
// 0xCA at index 1 is out of reach, and with count 0 even the 0x00 at index 0 is.
TEST(FindByte, FirstMatchAmongTheFirstCountBytes) {
  const uint8_t bytes[] = {0x00, 0xCA, 0xFF, 0xCA};
  EXPECT_EQ(find_byte(bytes, 4, 0xCA), 1);
  EXPECT_EQ(find_byte(bytes, 4, 0xFF), 2);
  EXPECT_EQ(find_byte(bytes, 4, 0x1CA), 1) << "only the low eight bits count";
  EXPECT_EQ(find_byte(bytes, 4, -1), 2) << "-1 is 0xFF in its low eight bits";
  EXPECT_EQ(find_byte(bytes, 1, 0xCA), -1);
  EXPECT_EQ(find_byte(bytes, 0, 0x00), -1);
  EXPECT_EQ(find_byte(bytes, 4, 0xCB), -1);
}

// Replies that are not well formed (here: an empty pattern 2 without its empty-pattern mark, or
// cut short) are judged by the first of each mark among all bytes, the record's included.
TEST(ReadoutReply, MalformedRepliesByMarksAndBounds) {
  const DeviceRecord empty = record_with_lengths(0, 0);
  DeviceRecord end_in_record = empty;
  end_in_record[record_offset::zero_duration_ch1] = checksum_end_mark; // a duration of 203
  DeviceRecord begin_in_record = empty;
  begin_in_record[record_offset::zero_duration_ch1] = checksum_begin_mark; // a duration of 202
  DeviceRecord start_in_record = empty;
  start_in_record[record_offset::delay_ch1] = start_mark;
  // Not the checksum of the records below, so a reply whose parts could all be found ends in
  // checksum_mismatch. In this table that status means the parse got through.
  const Bytes sum = checksum_bytes("23");
  struct Case {
    const char *name;
    Bytes reply;
    TransferStatus status;
  };
  // The first three cases fix which missing mark is reported first: end, then begin, then start.
  // Bytes{x} is one byte of value x, while Bytes(256, 1) is 256 bytes of value 1. The 257-byte
  // patterns are present in full, so it is the buffer's size and not the reply's end that rules
  // them out.
  const Case cases[] = {
      {"no mark at all", Bytes{1, 2, 3}, TransferStatus::missing_end_mark},
      {"only the end mark", Bytes{checksum_end_mark}, TransferStatus::missing_begin_mark},
      {"no start mark", sum, TransferStatus::missing_start_mark},
      {"end before begin", Bytes{start_mark, checksum_end_mark, checksum_begin_mark},
       TransferStatus::marks_out_of_order},
      {"end mark inside the record",
       Bytes{start_mark} + record_bytes(end_in_record) + Bytes{empty_pattern_mark} + sum,
       TransferStatus::marks_out_of_order},
      {"start mark inside the record",
       Bytes{start_mark} + record_bytes(start_in_record) + Bytes{empty_pattern_mark} + sum,
       TransferStatus::checksum_mismatch},
      {"record beyond the bytes", sum + Bytes{start_mark} + Bytes(10, 0),
       TransferStatus::out_of_range},
      {"pattern beyond the bytes",
       Bytes{start_mark} + record_bytes(record_with_lengths(20, 0)) + Bytes(4, 1) + sum,
       TransferStatus::out_of_range},
      {"pattern 2 beyond the bytes",
       Bytes{start_mark} + record_bytes(record_with_lengths(0, 9)) + Bytes{empty_pattern_mark} +
           sum,
       TransferStatus::out_of_range},
      {"pattern longer than its buffer",
       Bytes{start_mark} + record_bytes(record_with_lengths(257, 0)) + Bytes(257, 1) + sum,
       TransferStatus::out_of_range},
      {"pattern as long as its buffer",
       Bytes{start_mark} + record_bytes(record_with_lengths(256, 0)) + Bytes(256, 1) + sum,
       TransferStatus::checksum_mismatch},
      {"begin mark inside the record",
       Bytes{start_mark} + record_bytes(begin_in_record) + Bytes{empty_pattern_mark} + sum,
       TransferStatus::checksum_mismatch},
      {"pattern 2 longer than its buffer",
       Bytes{start_mark} + record_bytes(record_with_lengths(0, 257)) + Bytes{0} + Bytes(257, 1) +
           sum,
       TransferStatus::out_of_range},
      {"pattern 2 as long as its buffer",
       Bytes{start_mark} + record_bytes(record_with_lengths(0, 256)) + Bytes{0} + Bytes(256, 1) +
           sum,
       TransferStatus::checksum_mismatch},
  };
  for (const Case &c : cases) {
    const ReadoutOutcome out =
        parse_readout_reply(c.reply.data(), static_cast<int32_t>(c.reply.size()));
    EXPECT_EQ(out.status, c.status) << c.name;
  }
}

TEST(ReadoutReply, TakesRecordPatternsAndChecksumApart) {
  // Pattern 1 empty (any byte in its place is skipped), pattern 2 of three bytes.
  const DeviceRecord record = record_with_lengths(-5, 3);
  // The leading 7 shifts everything by one: start mark at 1, record at 2 to 43, the skipped byte
  // at 44, pattern 2 at 45 to 47. Offsets count from the reply's first byte, not from the start
  // mark.
  const Bytes reply = Bytes{7, start_mark} + record_bytes(record) + Bytes{0xC8} + Bytes{1, 1, 1} +
                      Bytes{empty_pattern_mark} + checksum_bytes("24");
  const ReadoutOutcome out = parse_readout_reply(reply.data(), static_cast<int32_t>(reply.size()));
  // ASSERT leaves the test on failure, because the parts below mean something only once the reply
  // has been taken apart.
  ASSERT_EQ(out.status, TransferStatus::checksum_mismatch) << "taken apart; 24 is not its sum";
  EXPECT_EQ(out.record, record);
  // The record keeps its -5, but the part reports 0.
  EXPECT_EQ(out.pattern1.length, 0);
  EXPECT_EQ(out.pattern2.offset, 45);
  EXPECT_EQ(out.pattern2.length, 3);
  // The record's mean plus those of the patterns: the empty one adds 0, the bytes 1, 1, 1 add 1.
  EXPECT_EQ(out.checksum, block_mean(record.data(), record_size) + 1);
  EXPECT_EQ(out.checksum_text, "24");

  // Nothing between the marks gives an empty text and a mismatch here, where extract_checksum_text
  // returns no text at all.
  const Bytes adjacent = Bytes{start_mark} + record_bytes(record_with_lengths(0, 0)) +
                         Bytes{empty_pattern_mark, checksum_begin_mark, checksum_end_mark};
  const ReadoutOutcome no_text =
      parse_readout_reply(adjacent.data(), static_cast<int32_t>(adjacent.size()));
  ASSERT_EQ(no_text.status, TransferStatus::checksum_mismatch) << "taken apart, no sum stated";
  EXPECT_EQ(no_text.checksum_text, "");
}

// One empty-pattern mark is missing, so the marks are searched, and the first begin mark lies in
// the record.
TEST(ReadoutReply, BeginMarkInTheRecordOfAMalformedReplyCutsTheTextFromTheRecord) {
  DeviceRecord record = record_with_lengths(0, 0);
  record[record_offset::zero_duration_ch1] = checksum_begin_mark;
  const Bytes reply =
      Bytes{start_mark} + record_bytes(record) + Bytes{empty_pattern_mark} + checksum_bytes("23");
  const ReadoutOutcome out = parse_readout_reply(reply.data(), static_cast<int32_t>(reply.size()));
  ASSERT_EQ(out.status, TransferStatus::checksum_mismatch);
  // From the record byte after 0xCA up to the real end mark, the real begin mark included.
  EXPECT_EQ(out.checksum_text.size(), 27u + 1 + 1 + 2);
  // The 27 record bytes take indices 0 to 26 and the empty-pattern mark 27, so the real begin mark
  // is at 28. Without the cast a signed char would hold 0xCA as a negative number and never equal
  // the mark.
  EXPECT_EQ(static_cast<uint8_t>(out.checksum_text[28]), checksum_begin_mark);
}

// The record's two length fields must match the sizes of the patterns passed in; they are not set
// here. An empty pattern is sent as its mark, but the checksum is computed from the pattern
// itself, so that mark does not enter the sum.
Bytes well_formed_reply(const DeviceRecord &record, const Bytes &pattern1, const Bytes &pattern2) {
  const Bytes p1 = pattern1.empty() ? Bytes{empty_pattern_mark} : pattern1;
  const Bytes p2 = pattern2.empty() ? Bytes{empty_pattern_mark} : pattern2;
  const int32_t sum =
      transfer_checksum(record, pattern1.data(), static_cast<int32_t>(pattern1.size()),
                        pattern2.data(), static_cast<int32_t>(pattern2.size()));
  return Bytes{start_mark} + record_bytes(record) + p1 + p2 + checksum_bytes(std::to_string(sum));
}

// Every mark value in the record, in a start condition, a duration, the run count and the
// pattern lengths: the reply is taken apart by its structure.
TEST(ReadoutReply, WellFormedReplyIsTakenApartWhateverTheRecordHolds) {
  struct Case {
    const char *name;
    int32_t offset;
    uint8_t value;
  };
  std::vector<Case> cases;
  // Six marks in four places make 24 cases.
  for (uint8_t mark : {start_mark, empty_pattern_mark, checksum_begin_mark, checksum_end_mark,
                       readout_request_mark, completion_mark}) {
    cases.push_back({"start condition", record_offset::start_condition_ch1, mark});
    cases.push_back({"duration, low byte", record_offset::zero_duration_ch1, mark});
    cases.push_back({"duration, second byte", record_offset::one_duration_ch2 + 1, mark});
    cases.push_back({"run count, high byte", record_offset::run_count + 3, mark});
  }
  for (const Case &c : cases) {
    DeviceRecord record = record_with_lengths(3, 0);
    // Overwrites one byte outside the length fields, which must go on saying 3 and 0 to fit the
    // patterns sent. Marks in the lengths have their own loop below.
    record[static_cast<size_t>(c.offset)] = c.value;
    // Foreign bytes before and after the reply must not disturb it; the two in front are the 2 in
    // the offset expected below.
    const Bytes reply =
        Bytes{0x55, 0x12} + well_formed_reply(record, Bytes{1, 1, 1}, {}) + Bytes(5, 0x55);
    const ReadoutOutcome out =
        parse_readout_reply(reply.data(), static_cast<int32_t>(reply.size()));
    ASSERT_EQ(out.status, TransferStatus::accepted) << c.name << " " << int(c.value);
    EXPECT_EQ(out.record, record) << c.name << " " << int(c.value);
    EXPECT_EQ(out.pattern1.offset, 2 + 1 + 42) << c.name;
    EXPECT_EQ(out.pattern1.length, 3) << c.name;
    EXPECT_EQ(out.pattern2.length, 0) << c.name;
    EXPECT_EQ(std::to_string(out.checksum), out.checksum_text) << c.name << " " << int(c.value);
  }
  // 202 and 203 are 0xCA and 0xCB, so the low byte of both lengths is the begin or the end mark.
  // Pattern 2 then starts at 245 or 246.
  for (int32_t length : {202, 203}) {
    const DeviceRecord record = record_with_lengths(length, length);
    const Bytes pattern(static_cast<size_t>(length), 1);
    const Bytes reply = well_formed_reply(record, pattern, pattern);
    const ReadoutOutcome out =
        parse_readout_reply(reply.data(), static_cast<int32_t>(reply.size()));
    ASSERT_EQ(out.status, TransferStatus::accepted) << length;
    EXPECT_EQ(out.pattern2.offset, 1 + 42 + length) << length;
    EXPECT_EQ(out.checksum_text, std::to_string(out.checksum)) << length;
  }
}

// A pattern may fill its buffer and not a byte more. Two full patterns are taken apart by the
// reply's structure: the end mark in the record, where a search of the marks would stop, does not
// count. A length one beyond makes a reply that is never whole and out of range.
TEST(ReadoutReply, APatternFillsItsBufferAndNoMore) {
  DeviceRecord full = record_with_lengths(pattern_buffer_size, pattern_buffer_size);
  full[record_offset::delay_ch1] = checksum_end_mark;
  const Bytes pattern(pattern_buffer_size, 1);
  const Bytes reply = well_formed_reply(full, pattern, pattern);
  EXPECT_TRUE(readout_reply_complete(reply.data(), static_cast<int32_t>(reply.size())));
  const ReadoutOutcome out = parse_readout_reply(reply.data(), static_cast<int32_t>(reply.size()));
  ASSERT_EQ(out.status, TransferStatus::accepted);
  EXPECT_EQ(out.record, full);
  EXPECT_EQ(out.pattern1.offset, 1 + 42);
  EXPECT_EQ(out.pattern1.length, pattern_buffer_size);
  EXPECT_EQ(out.pattern2.offset, 1 + 42 + pattern_buffer_size);
  EXPECT_EQ(out.pattern2.length, pattern_buffer_size);

  const int32_t beyond = pattern_buffer_size + 1;
  // The last pair puts a full pattern 1 in front, so the limit on pattern 2 is also tried where
  // its offset is largest.
  for (const auto &[length1, length2] :
       {std::pair{beyond, 0}, std::pair{0, beyond}, std::pair{pattern_buffer_size, beyond}}) {
    const Bytes over = well_formed_reply(record_with_lengths(length1, length2),
                                         Bytes(static_cast<size_t>(length1), 1),
                                         Bytes(static_cast<size_t>(length2), 1));
    EXPECT_FALSE(readout_reply_complete(over.data(), static_cast<int32_t>(over.size())))
        << length1 << " " << length2;
    EXPECT_EQ(parse_readout_reply(over.data(), static_cast<int32_t>(over.size())).status,
              TransferStatus::out_of_range)
        << length1 << " " << length2;
  }
}

TEST(ReadoutReply, CompleteOnlyWithItsEndMark) {
  DeviceRecord record = record_with_lengths(2, 0);
  // A search for the first end mark would stop here and take a reply cut short for a whole one.
  record[record_offset::delay_ch1] = checksum_end_mark;
  const Bytes reply = well_formed_reply(record, Bytes{1, 0}, {});
  // Every proper prefix, from no bytes at all to all but the closing end mark.
  for (size_t n = 0; n < reply.size(); ++n) {
    EXPECT_FALSE(readout_reply_complete(reply.data(), static_cast<int32_t>(n))) << n;
  }
  EXPECT_TRUE(readout_reply_complete(reply.data(), static_cast<int32_t>(reply.size())));
  Bytes not_digits = reply;
  // The last byte is the end mark, so this replaces the checksum's last digit. Both marks stay in
  // place, and the space alone makes the reply incomplete.
  not_digits[not_digits.size() - 2] = ' ';
  EXPECT_FALSE(readout_reply_complete(not_digits.data(), static_cast<int32_t>(not_digits.size())));
}

} // namespace
