/*
 * Plays the device's side of a memory line. Bytes written to a line arrive at receives, which
 * feeds them one by one to take; that recognises a read-out request or gathers an upload frame,
 * notes it, and has answer schedule the next scripted reply. Every opened line shares the one
 * global scripted_zaft, so scripts, logs and a half-taken frame carry over from line to line until
 * a test resets them. The functions after the namespace build set-ups, frames and replies for the
 * scripts.
 */
#include "tests/device/scripted_zaft.h"

#include <algorithm>

#include "core/record.h"
#include "line/memory_line.h"

ScriptedZaft scripted_zaft;

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes checksum_text(int32_t checksum) {
  // A checksum of 30 becomes the begin mark, '3', '0' and the end mark; a negative one keeps its
  // minus sign.
  Bytes text{checksum_begin_mark};
  for (char c : std::to_string(checksum)) {
    text.push_back(static_cast<uint8_t>(c));
  }
  text.push_back(checksum_end_mark);
  return text;
}

namespace {

void answer(std::deque<ScriptedReply> &script, const ScriptedReply &fallback,
            MemoryPeerControl &control) {
  // Copied, not referenced, because pop_front destroys the script's front element.
  const ScriptedReply reply = script.empty() ? fallback : script.front();
  if (!script.empty()) {
    script.pop_front();
  }
  if (reply.hang_up) {
    memory_end(control, reply.delay, reply.ends_as);
    return;
  }
  // With 5 bytes and a split of 2, 2 bytes go out after the delay and 3 after delay plus pause; a
  // split past the end is cut to the size.
  const size_t first =
      reply.split > 0 ? std::min(reply.split, reply.bytes.size()) : reply.bytes.size();
  memory_send(control, reply.delay, reply.bytes.data(), static_cast<int32_t>(first));
  memory_send(control, reply.delay + reply.pause, reply.bytes.data() + first,
              static_cast<int32_t>(reply.bytes.size() - first));
  if (reply.line_error) {
    memory_report_line_error(control, reply.delay);
  }
}

// The lengths a frame's record gives its patterns: the bytes that follow, or one empty mark.
int32_t pattern_need(const Bytes &frame, int32_t length_offset) {
  // The 1 skips the start mark, since offsets count from the record's beginning.
  const int32_t length = get_int32_le(frame.data() + 1 + length_offset);
  return length <= 0 ? 1 : length;
}

// A frame as it came, taken apart into its parts as the device takes it.
UploadFrame frame_from_bytes(const Bytes &bytes) {
  DeviceRecord record{};
  std::copy_n(bytes.begin() + 1, record_size, record.begin());
  BitPattern p1{}, p2{};
  size_t at = 1 + record_size;
  int32_t lengths[2] = {get_int32_le(&record[record_offset::pattern_length_ch1]),
                        get_int32_le(&record[record_offset::pattern_length_ch2])};
  BitPattern *patterns[2] = {&p1, &p2};
  for (int i = 0; i < 2; ++i) {
    const size_t n = lengths[i] <= 0 ? 1 : static_cast<size_t>(lengths[i]);
    if (lengths[i] > 0) {
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, patterns[i]->begin());
    }
    // An empty pattern still moves on by one, past its mark.
    at += n;
  }
  return encode_upload_frame(record, p1, lengths[0], p2, lengths[1]);
}

void take(ScriptedZaft &d, uint8_t byte, MemoryPeerControl &control) {
  // Stage 0 waits between frames and drops unknown bytes; stages 1, 2 and 3 take the record,
  // pattern 1 and pattern 2, where mark values are plain data. Lengths 3 and 0 make need run 42,
  // 3, 1: a frame of 47 bytes with its start mark.
  if (d.stage == 0) {
    if (byte == readout_request_mark) {
      d.asked.push_back("read");
      answer(d.readouts, ScriptedReply{}, control);
    } else if (byte == start_mark) {
      d.frame = {byte};
      d.stage = 1;
      d.need = record_size;
    }
    return;
  }
  d.frame.push_back(byte);
  if (--d.need > 0) {
    return;
  }
  if (d.stage < 3) {
    d.need = pattern_need(d.frame, d.stage == 1 ? record_offset::pattern_length_ch1
                                                : record_offset::pattern_length_ch2);
    ++d.stage;
    return;
  }
  d.stage = 0;
  d.asked.push_back("program");
  d.frames.push_back(d.frame);
  // The confirmation is computed for each frame, but sent only when the uploads script is empty.
  answer(d.uploads, confirmation_of(frame_from_bytes(d.frame)), control);
}

void receives(void *context, const uint8_t *bytes, int32_t count, MemoryPeerControl &control) {
  auto &d = *static_cast<ScriptedZaft *>(context);
  for (int32_t i = 0; i < count; ++i) {
    take(d, bytes[i], control);
  }
}

Line open_scripted(const std::string &, const LineSettings &, int32_t, int32_t) {
  // Starting from 2, two lines open and the third is refused; a negative count is never lowered.
  if (scripted_zaft.opens_left == 0) {
    Line gone;
    gone.failure.kind = LineFailureKind::connection_refused;
    return gone;
  }
  if (scripted_zaft.opens_left > 0) {
    --scripted_zaft.opens_left;
  }
  return open_memory_line(
      MemoryPeer{receives, &scripted_zaft, false, {}, {}, LineFailureKind::none, {}});
}

} // namespace

const LineOpener scripted_opener{open_scripted, 0, 0};

UploadFrame frame_of(const MemoryForm &set_up) {
  MemoryForm copy = set_up;
  const Upload u = upload_from_form(memory_form(copy));
  return encode_upload_frame(u.record, u.pattern1, u.length1, u.pattern2, u.length2);
}

ScriptedReply readout_of(const UploadFrame &frame) {
  const Bytes held(frame.bytes.begin(), frame.bytes.begin() + frame.size);
  return ScriptedReply{held + checksum_text(upload_of_frame(frame).checksum)};
}

ScriptedReply confirmation_of(const UploadFrame &frame) {
  return ScriptedReply{checksum_text(upload_of_frame(frame).checksum) + Bytes{completion_mark}};
}

MemoryForm set_up_with(const std::string &pattern2) {
  MemoryForm m{};
  init_memory_form(m);
  set_field_text(memory_form(m), control::pattern_ch2, pattern2);
  return m;
}
