/*
 * Builds the upload frame and takes the device's two kinds of reply apart. The frame notes where
 * each of its parts lies, and the functions that turn it back into a set-up or compare single
 * fields rely on those notes. A read-out reply is first followed by its structure; only when that
 * fails are the marks searched for. Both ways compute the checksum from the received record and
 * patterns and compare it with the text the device sent. Nothing is kept between calls, so a
 * growing reply is judged afresh from its first byte.
 */
#include "device/frames.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace {

// The reply as the text it is read as: up to its first zero byte.
std::string as_text(const std::string &reply) { return std::string(reply.c_str()); }

// Notes the part's place before size grows, so calls must come in the order of the frame. There is
// no bounds check here: one mark, 42 record bytes and two patterns of at most 256 bytes make 555,
// which is the capacity.
void append_bytes(UploadFrame &frame, int32_t part, const uint8_t *bytes, int32_t length) {
  frame.parts[static_cast<size_t>(part)] = FramePart{frame.size, length};
  std::memcpy(frame.bytes.data() + frame.size, bytes, static_cast<size_t>(length));
  frame.size += length;
}

// An empty pattern still takes up one byte, so its part has length 1, not 0.
void append_pattern(UploadFrame &frame, int32_t part, const BitPattern &pattern, int32_t length) {
  if (length <= 0) {
    append_bytes(frame, part, &empty_pattern_mark, 1);
  } else {
    append_bytes(frame, part, pattern.data(), std::min(length, pattern_buffer_size));
  }
}

} // namespace

UploadFrame encode_upload_frame(const DeviceRecord &record, const BitPattern &pattern1,
                                int32_t length1, const BitPattern &pattern2, int32_t length2) {
  UploadFrame frame{};
  append_bytes(frame, 0, &start_mark, 1);
  append_bytes(frame, 1, record.data(), record_size);
  append_pattern(frame, 2, pattern1, length1);
  append_pattern(frame, 3, pattern2, length2);
  return frame;
}

Upload upload_of_frame(const UploadFrame &frame) {
  Upload u{};
  const FramePart &record = frame.parts[1];
  std::memcpy(u.record.data(), frame.bytes.data() + record.offset, record_size);
  // A pattern stands behind the record by the record's length, or as one empty-pattern mark.
  const auto take = [&](int32_t length_offset, const FramePart &part, BitPattern &pattern) {
    // A part of length 1 may be a one-byte pattern or the mark of an empty one; only the length in
    // the record tells them apart.
    const int32_t length = get_int32_le(&u.record[static_cast<size_t>(length_offset)]) > 0
                               ? std::min(part.length, pattern_buffer_size)
                               : 0;
    std::memcpy(pattern.data(), frame.bytes.data() + part.offset, static_cast<size_t>(length));
    return length;
  };
  u.length1 = take(record_offset::pattern_length_ch1, frame.parts[2], u.pattern1);
  u.length2 = take(record_offset::pattern_length_ch2, frame.parts[3], u.pattern2);
  u.checksum =
      transfer_checksum(u.record, u.pattern1.data(), u.length1, u.pattern2.data(), u.length2);
  return u;
}

bool same_set_up(const UploadFrame &a, const UploadFrame &b) {
  // The sizes are compared first, so that memcmp covers only bytes that both frames have filled.
  return a.size == b.size &&
         std::memcmp(a.bytes.data(), b.bytes.data(), static_cast<size_t>(a.size)) == 0;
}

bool field_differs(const UploadFrame &a, const UploadFrame &b, const SetUpField &field) {
  auto bytes_differ = [&](int32_t offset_a, int32_t offset_b, int32_t count) {
    return std::memcmp(a.bytes.data() + offset_a, b.bytes.data() + offset_b,
                       static_cast<size_t>(count)) != 0;
  };
  constexpr int32_t record_at = 1; // behind the start mark
  // A field with a negative record offset is handled as a pattern. Record fields lie at the same
  // place in both frames: the start conditions take one byte, the others four.
  if (field.record_offset >= 0) {
    const bool one_byte = field.record_offset == record_offset::start_condition_ch1 ||
                          field.record_offset == record_offset::start_condition_ch2;
    return bytes_differ(record_at + field.record_offset, record_at + field.record_offset,
                        one_byte ? 1 : 4);
  }
  const bool first = field.id == control::pattern_ch1;
  const int32_t length_at =
      record_at + (first ? record_offset::pattern_length_ch1 : record_offset::pattern_length_ch2);
  // Pattern 2 moves with the length of pattern 1: behind 3 bytes it starts at 46, behind 5 at 48.
  // Each frame's own offset is therefore used.
  const FramePart &pa = a.parts[first ? 2 : 3];
  const FramePart &pb = b.parts[first ? 2 : 3];
  // The record's length counts too, because an empty pattern and a single byte 0xC9 look the same
  // behind the record. Equal part lengths must be established before the bytes are compared, since
  // pa.length is used for both frames.
  return bytes_differ(length_at, length_at, 4) || pa.length != pb.length ||
         bytes_differ(pa.offset, pb.offset, pa.length);
}

std::optional<std::string> extract_checksum_text(const std::string &reply) {
  const std::string text = as_text(reply);
  const int32_t a = text_find(text, std::string(1, static_cast<char>(checksum_begin_mark)), 1);
  const int32_t z = text_find(text, std::string(1, static_cast<char>(checksum_end_mark)), 1);
  // Positions start at 1, so 0 means not found. With the marks at 1 and 5, text_mid takes the
  // three characters from position 2.
  if (a != 0 && z != 0 && a < z) {
    std::string checksum = text_mid(text, a + 1, z - a - 1);
    if (std::any_of(checksum.begin(), checksum.end(), is_decimal_digit)) {
      return checksum;
    }
  }
  return std::nullopt;
}

// A mark behind a zero byte is not found, because the text ends there.
bool has_completion_mark(const std::string &reply) {
  return as_text(reply).find(static_cast<char>(completion_mark)) != std::string::npos;
}

// As bytes come in, 0xCA "12" is a beginning, 0xCB after it makes the checksum 12 whole, and 0xCE
// completes the reply.
DeviceUploadReply device_upload_reply(const uint8_t *bytes, int32_t count) {
  DeviceUploadReply out{UploadReplyForm::beginning, 0};
  if (count == 0) {
    return out;
  }
  if (bytes[0] != checksum_begin_mark) {
    out.form = UploadReplyForm::other;
    return out;
  }
  int32_t z = 1;
  while (z < count && is_decimal_digit(static_cast<char>(bytes[z]))) {
    ++z;
  }
  // The bytes ran out among the digits, so more may follow and the form stays beginning.
  if (z == count) {
    return out;
  }
  // Takes the z - 1 bytes between the marks. With no digit, or a number above 2147483647, there is
  // no value and the reply counts as other.
  const std::optional<int32_t> value = text_to_int_exact(
      std::string(reinterpret_cast<const char *>(bytes + 1), static_cast<size_t>(z - 1)));
  // Counts what stands behind the end mark. The byte at z + 1 is read only when this is 1, so the
  // access stays within count.
  const int32_t after = count - (z + 1);
  if (bytes[z] != checksum_end_mark || !value || after > 1 ||
      (after == 1 && bytes[z + 1] != completion_mark)) {
    out.form = UploadReplyForm::other;
    return out;
  }
  out.form = after == 0 ? UploadReplyForm::checksum : UploadReplyForm::complete;
  out.checksum = *value;
  return out;
}

int32_t find_byte(const uint8_t *bytes, int32_t count, int32_t value) {
  const auto wanted = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
  for (int32_t i = 0; i < count; ++i) {
    if (bytes[i] == wanted) {
      return i;
    }
  }
  return -1;
}

namespace {

// The byte at from is included, the one at to is not; equal positions give an empty text.
void set_checksum_text(ReadoutOutcome &out, const uint8_t *bytes, int32_t from, int32_t to) {
  out.checksum_text.assign(reinterpret_cast<const char *>(bytes + from),
                           static_cast<size_t>(to - from));
}

// The record and both pattern places must be filled in before this is called.
void set_checksum(ReadoutOutcome &out, const uint8_t *bytes) {
  out.checksum = transfer_checksum(out.record, bytes + out.pattern1.offset, out.pattern1.length,
                                   bytes + out.pattern2.offset, out.pattern2.length);
}

// A reply taken apart is accepted when the device's checksum text states the checksum computed.
void judge_checksum(ReadoutOutcome &out) {
  out.status = text_to_int(out.checksum_text) == out.checksum ? TransferStatus::accepted
                                                              : TransferStatus::checksum_mismatch;
}

// Follows the reply frame from the first start mark. True, with out filled in (all but its
// status), when the bytes hold the whole frame; false when they do not (yet).
bool take_well_formed(const uint8_t *bytes, int32_t count, ReadoutOutcome &out) {
  // A false return may leave out partly filled, which is why search_marks starts with an outcome
  // of its own.
  const int32_t s = find_byte(bytes, count, start_mark);
  if (s < 0 || count - (s + 1) < record_size) {
    return false;
  }
  std::memcpy(out.record.data(), bytes + s + 1, record_size);
  int32_t p = s + 1 + record_size;
  FramePart *parts[2] = {&out.pattern1, &out.pattern2};
  const int32_t lengths[2] = {get_int32_le(&out.record[record_offset::pattern_length_ch1]),
                              get_int32_le(&out.record[record_offset::pattern_length_ch2])};
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t length = lengths[i];
    // An empty pattern must be present as its mark, and its length stays 0 so that the checksum
    // leaves it out.
    if (length <= 0) {
      if (p >= count || bytes[p] != empty_pattern_mark) {
        return false;
      }
      *parts[i] = FramePart{p, 0};
      p += 1;
    } else {
      // Compared against what remains, so that no sum can overflow.
      if (length > pattern_buffer_size || length > count - p) {
        return false;
      }
      *parts[i] = FramePart{p, length};
      p += length;
    }
  }
  if (p >= count || bytes[p] != checksum_begin_mark) {
    return false;
  }
  int32_t z = p + 1;
  while (z < count && is_decimal_digit(static_cast<char>(bytes[z]))) {
    ++z;
  }
  // Digits that run up to the end of the bytes are not enough: without the end mark the number
  // might still grow.
  if (z >= count || bytes[z] != checksum_end_mark) {
    return false;
  }
  set_checksum(out, bytes);
  set_checksum_text(out, bytes, p + 1, z);
  return true;
}

// The first of each mark among all received bytes decides, record bytes included.
ReadoutOutcome search_marks(const uint8_t *bytes, int32_t count) {
  ReadoutOutcome out{};
  const int32_t s = find_byte(bytes, count, start_mark);
  const int32_t b = find_byte(bytes, count, checksum_begin_mark);
  const int32_t e = find_byte(bytes, count, checksum_end_mark);
  // The order of these checks decides which status is given when several marks are absent: an
  // empty reply is reported as missing its end mark.
  if (e == -1) {
    out.status = TransferStatus::missing_end_mark;
    return out;
  }
  if (b == -1) {
    out.status = TransferStatus::missing_begin_mark;
    return out;
  }
  if (s == -1) {
    out.status = TransferStatus::missing_start_mark;
    return out;
  }
  // Beyond this check b + 1 is at most e, so the checksum text cannot get a negative length.
  if (b >= e) {
    out.status = TransferStatus::marks_out_of_order;
    return out;
  }
  // The device's lengths are not trusted: every stretch must lie within what arrived and fit
  // its buffer. Lengths are compared against what remains, so no sum can overflow.
  out.status = TransferStatus::out_of_range;
  const int32_t record_at = s + 1;
  // Each early return from here on carries out_of_range; judge_checksum replaces it once
  // everything has been taken.
  if (count - record_at < record_size) {
    return out;
  }
  std::memcpy(out.record.data(), bytes + record_at, record_size);
  const int32_t length1 = get_int32_le(&out.record[record_offset::pattern_length_ch1]);
  const int32_t length2 = get_int32_le(&out.record[record_offset::pattern_length_ch2]);
  int32_t p = record_at + record_size;
  if (length1 <= 0) {
    // The byte in the place of the empty pattern is skipped unread.
    p += 1;
  } else {
    if (length1 > pattern_buffer_size || length1 > count - p) {
      return out;
    }
    out.pattern1 = FramePart{p, length1};
    p += length1;
  }
  if (length2 > 0) {
    // The skipped byte may lie beyond the end: when the record ends exactly at count, p is count +
    // 1. An empty pattern 2 needs no step, since the checksum text is located by its marks and not
    // by p.
    if (length2 > pattern_buffer_size || p > count || length2 > count - p) {
      return out;
    }
    out.pattern2 = FramePart{p, length2};
  }
  set_checksum(out, bytes);
  set_checksum_text(out, bytes, b + 1, e);
  judge_checksum(out);
  return out;
}

} // namespace

ReadoutOutcome parse_readout_reply(const uint8_t *bytes, int32_t count) {
  ReadoutOutcome out{};
  // The structure goes first because record bytes can equal marks. A delay of 203 is stored with
  // the byte 0xCB, which the search would take for the end mark although the begin mark comes
  // later.
  if (take_well_formed(bytes, count, out)) {
    judge_checksum(out);
    return out;
  }
  return search_marks(bytes, count);
}

// Only the form is judged: a reply whose checksum does not match is complete as well.
bool readout_reply_complete(const uint8_t *bytes, int32_t count) {
  ReadoutOutcome out{};
  return take_well_formed(bytes, count, out);
}
