#include "device/frames.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace {

// The reply as the text it is read as: up to its first zero byte.
std::string as_text(const std::string &reply) { return std::string(reply.c_str()); }

void append(UploadFrame &frame, int32_t part, const uint8_t *bytes, int32_t length) {
  frame.parts[static_cast<size_t>(part)] = FramePart{frame.size, length};
  std::memcpy(frame.bytes.data() + frame.size, bytes, static_cast<size_t>(length));
  frame.size += length;
}

void append_pattern(UploadFrame &frame, int32_t part, const BitPattern &pattern, int32_t length) {
  if (length <= 0) {
    append(frame, part, &empty_pattern_mark, 1);
  } else {
    append(frame, part, pattern.data(), std::min(length, pattern_buffer_size));
  }
}

} // namespace

UploadFrame encode_upload_frame(const DeviceRecord &record, const BitPattern &pattern1,
                                int32_t length1, const BitPattern &pattern2, int32_t length2) {
  UploadFrame frame{};
  append(frame, 0, &start_mark, 1);
  append(frame, 1, record.data(), record_size);
  append_pattern(frame, 2, pattern1, length1);
  append_pattern(frame, 3, pattern2, length2);
  return frame;
}

std::optional<std::string> extract_checksum_text(const std::string &reply) {
  const std::string text = as_text(reply);
  const int32_t a = text_find(text, std::string(1, static_cast<char>(checksum_begin_mark)), 1);
  const int32_t z = text_find(text, std::string(1, static_cast<char>(checksum_end_mark)), 1);
  if (a != 0 && z != 0 && a < z) {
    return text_mid(text, a + 1, z - a - 1);
  }
  return std::nullopt;
}

bool has_completion_mark(const std::string &reply) {
  return as_text(reply).find(static_cast<char>(completion_mark)) != std::string::npos;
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

ReadoutOutcome parse_readout_reply(const uint8_t *bytes, int32_t count) {
  ReadoutOutcome out{};
  const int32_t s = find_byte(bytes, count, start_mark);
  const int32_t b = find_byte(bytes, count, checksum_begin_mark);
  const int32_t e = find_byte(bytes, count, checksum_end_mark);
  if (e == -1) {
    out.status = ReadoutStatus::missing_end_mark;
    return out;
  }
  if (b == -1) {
    out.status = ReadoutStatus::missing_begin_mark;
    return out;
  }
  if (s == -1) {
    out.status = ReadoutStatus::missing_start_mark;
    return out;
  }
  if (b >= e) {
    out.status = ReadoutStatus::marks_out_of_order;
    return out;
  }
  // The device's lengths are not trusted: every stretch must lie within what arrived and fit
  // its buffer. Lengths are compared against what remains, so no sum can overflow.
  out.status = ReadoutStatus::out_of_range;
  const int32_t record_at = s + 1;
  if (count - record_at < record_size) {
    return out;
  }
  std::memcpy(out.record.data(), bytes + record_at, record_size);
  const int32_t length1 = get_int32_le(&out.record[record_offset::pattern_length_ch1]);
  const int32_t length2 = get_int32_le(&out.record[record_offset::pattern_length_ch2]);
  int32_t checksum = block_mean(out.record.data(), record_size);
  int32_t p = record_at + record_size;
  if (length1 <= 0) {
    // The byte in the place of the empty pattern is skipped unread.
    p += 1;
  } else {
    if (length1 > pattern_buffer_size || length1 > count - p) {
      return out;
    }
    out.pattern1 = FramePart{p, length1};
    checksum += block_mean(bytes + p, length1);
    p += length1;
  }
  if (length2 > 0) {
    if (length2 > pattern_buffer_size || p > count || length2 > count - p) {
      return out;
    }
    out.pattern2 = FramePart{p, length2};
    checksum += block_mean(bytes + p, length2);
  }
  out.checksum = checksum;
  out.checksum_text.assign(reinterpret_cast<const char *>(bytes + b + 1),
                           static_cast<size_t>(e - b - 1));
  out.status = ReadoutStatus::parsed;
  return out;
}
