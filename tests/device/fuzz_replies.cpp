// Arbitrary bytes as a device reply: the read-out parse, the upload reply's checksum text,
// completion mark and form, and the number rule that reads the checksum text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "device/frames.h"

namespace {

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

bool inside(const FramePart &part, int32_t count) {
  return part.length >= 0 && part.offset >= 0 && part.length <= count - part.offset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) {
    return 0;
  }
  const auto count = static_cast<int32_t>(size);

  const ReadoutOutcome out = parse_readout_reply(data, count);
  const bool complete = readout_reply_complete(data, count);
  const bool taken_apart =
      out.status == TransferStatus::accepted || out.status == TransferStatus::checksum_mismatch;
  check(!complete || taken_apart);
  // Accepted exactly when the device's checksum text states the checksum computed.
  check(!taken_apart || (out.status == TransferStatus::accepted) ==
                            (text_to_int(out.checksum_text) == out.checksum));
  if (taken_apart) {
    const int32_t s = find_byte(data, count, start_mark);
    check(s >= 0 && count - (s + 1) >= record_size);
    check(std::memcmp(out.record.data(), data + s + 1, record_size) == 0);
    for (const FramePart &p : {out.pattern1, out.pattern2}) {
      check(inside(p, count));
      check(p.length <= pattern_buffer_size);
    }
    check(out.checksum >= 0 && out.checksum <= 3 * 255);
    if (complete) {
      // Taken apart by its structure: the text is the digits between the marks after pattern 2.
      check(out.checksum_text.find_first_not_of("0123456789") == std::string::npos);
    } else {
      const int32_t b = find_byte(data, count, checksum_begin_mark);
      const int32_t e = find_byte(data, count, checksum_end_mark);
      check(b >= 0 && b < e);
      check(out.checksum_text.size() == static_cast<size_t>(e - b - 1));
    }
  }
  // Whatever follows a complete reply changes neither its completeness nor its parts.
  if (complete) {
    std::vector<uint8_t> more(data, data + size);
    more.push_back(checksum_begin_mark);
    const ReadoutOutcome again = parse_readout_reply(more.data(), count + 1);
    check(readout_reply_complete(more.data(), count + 1));
    check(again.record == out.record && again.checksum == out.checksum &&
          again.checksum_text == out.checksum_text);
  }

  const std::string reply(reinterpret_cast<const char *>(data), size);
  const std::string text(reply.c_str());
  const std::optional<std::string> sum = extract_checksum_text(reply);
  if (sum) {
    // The text lies within the reply's text and holds no end mark.
    check(sum->size() < text.size());
    check(sum->find(static_cast<char>(checksum_end_mark)) == std::string::npos);
    check(text.find(*sum) != std::string::npos);
  }
  check(extract_checksum_text(text) == sum);
  // A reply in the device's own form is read alike by the window's rule; once the bytes leave
  // that form, no byte after them brings them back to it.
  const DeviceUploadReply own = device_upload_reply(data, count);
  if (own.form == UploadReplyForm::checksum || own.form == UploadReplyForm::complete) {
    check(sum && text_to_int(*sum) == own.checksum);
    check((own.form == UploadReplyForm::complete) == (data[size - 1] == completion_mark));
  }
  if (count > 0 && device_upload_reply(data, count - 1).form == UploadReplyForm::other) {
    check(own.form == UploadReplyForm::other);
  }
  check(has_completion_mark(reply) ==
        (text.find(static_cast<char>(completion_mark)) != std::string::npos));

  // A text ends at its first zero byte, and a number's own text reads back as the number.
  const int32_t value = text_to_int(reply);
  check(text_to_int(text) == value);
  check(text_to_int(int_to_text(value)) == value);
  return 0;
}
