// The bytes exchanged with the ZAFT-1: the protocol marks, the upload frame, the upload reply
// and the read-out reply. Pure functions over bytes and texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/fields.h"
#include "core/form.h"
#include "core/record.h"
#include "device/status.h"

inline constexpr uint8_t start_mark = 0xC8;
inline constexpr uint8_t empty_pattern_mark = 0xC9;
inline constexpr uint8_t checksum_begin_mark = 0xCA;
inline constexpr uint8_t checksum_end_mark = 0xCB;
inline constexpr uint8_t readout_request_mark = 0xCD;
inline constexpr uint8_t completion_mark = 0xCE;

// One stretch of a frame's bytes.
struct FramePart {
  int32_t offset;
  int32_t length;
};

// Start mark, record, pattern 1 (or one empty-pattern mark), pattern 2 (likewise). Four parts,
// sent one write each. Large enough for two full pattern buffers.
inline constexpr int32_t upload_frame_capacity = 1 + record_size + 2 * pattern_buffer_size;
struct UploadFrame {
  std::array<uint8_t, upload_frame_capacity> bytes;
  int32_t size;
  std::array<FramePart, 4> parts;
};

// Lengths are those returned by pattern_from_form; a length of 0 or below sends the empty-pattern
// mark, and a length is never taken beyond the pattern buffer.
UploadFrame encode_upload_frame(const DeviceRecord &record, const BitPattern &pattern1,
                                int32_t length1, const BitPattern &pattern2, int32_t length2);

// The set-up that a frame carries, as encode_upload_frame took it: an empty pattern's length is
// 0, and the checksum is the one over what the frame carries.
Upload upload_of_frame(const UploadFrame &frame);
// Whether two set-ups, as frames, hold the same bytes: the record and both patterns.
bool same_set_up(const UploadFrame &a, const UploadFrame &b);
// Whether the field's bytes differ between the two: a record field's own bytes, a pattern's
// length in the record and its bytes behind it.
bool field_differs(const UploadFrame &a, const UploadFrame &b, const SetUpField &field);

// The upload reply is a text: it ends at its first zero byte. The checksum text is what stands
// between the first checksum_begin_mark and the first checksum_end_mark, when the begin mark
// comes first and at least one digit stands between them; otherwise there is none. A pair of
// marks without a digit states no checksum, so it cannot confirm a set-up whose checksum is 0.
std::optional<std::string> extract_checksum_text(const std::string &reply);
bool has_completion_mark(const std::string &reply);

// How far received bytes follow the upload reply that a ZAFT-1 sends: checksum_begin_mark,
// decimal digits, checksum_end_mark, then completion_mark, and nothing before, between or after
// them. Bytes are taken as they came, a zero byte as any other.
enum class UploadReplyForm : uint8_t {
  beginning, // so far as they go, the reply's beginning: its checksum text is not whole yet
  checksum,  // the checksum text, whole; the completion mark may still come
  complete,  // the whole reply
  other,     // what no device sends: another byte, no digit, or a value beyond 32 bits
};
struct DeviceUploadReply {
  UploadReplyForm form;
  int32_t checksum; // the digits' value, once the checksum text is whole; else 0
};
DeviceUploadReply device_upload_reply(const uint8_t *bytes, int32_t count);

// 0-based index of the first of the first count bytes equal to the low 8 bits of value, or -1.
int32_t find_byte(const uint8_t *bytes, int32_t count, int32_t value);

// The result of taking a read-out reply apart: one of the read-out's statuses, checksum_mismatch
// or accepted. Only a reply that could be taken apart (accepted or checksum_mismatch) sets the
// remaining fields: the record as received, where each pattern lies in the received bytes
// (length 0 for an empty pattern, never above pattern_buffer_size), the checksum computed over
// what was received and the device's checksum text.
struct ReadoutOutcome {
  TransferStatus status;
  DeviceRecord record;
  FramePart pattern1;
  FramePart pattern2;
  int32_t checksum;
  std::string checksum_text;
};

// A reply that is well formed (from the first start_mark: the record, pattern 1 by its length or
// one empty_pattern_mark, pattern 2 likewise, checksum_begin_mark, digits, checksum_end_mark;
// any bytes may follow) is taken apart by that structure, whatever bytes its record holds.
// Any other reply is judged by searching the first of each mark among all received bytes.
ReadoutOutcome parse_readout_reply(const uint8_t *bytes, int32_t count);
// True when the bytes hold a whole well-formed reply, so that nothing more needs to be read.
bool readout_reply_complete(const uint8_t *bytes, int32_t count);
