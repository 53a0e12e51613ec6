#include "device/transfer.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/text.h"
#include "device/frames.h"
#include "device/serial.h"
#include "ui/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

// Between the last byte written and the first look at the input queue.
constexpr std::chrono::milliseconds reply_pause{500};
// A device that confirms the checksum but never completes would otherwise hold the window for
// good; after this long the upload ends like any other unconfirmed upload.
constexpr std::chrono::seconds completion_wait_limit{5};

const std::string info_title = "Info";
const std::string upload_confirmed = "Bitmuster wurden auf das Ger\xE4t geladen !     ";
const std::string readout_accepted = "Bitmuster wurden vom Ger\xE4t geladen !     ";
const std::string incomplete = "Daten unvollst\xE4ndig!";
const std::string faulty = "Daten fehlerhaft!";

// Reads what is waiting, at most a receive buffer full; the rest stays queued. Gives the number
// read: 0 when nothing was waiting or the read failed, which callers tell apart by waiting.
int32_t read_waiting(SerialLink &link, WorkBuffers &buffers, int32_t waiting) {
  return read_link(link, buffers.receive.data(), std::min(waiting, receive_buffer_size));
}

std::string batch_text(const WorkBuffers &buffers, int32_t count) {
  return std::string(reinterpret_cast<const char *>(buffers.receive.data()),
                     static_cast<size_t>(count));
}

int32_t pattern_term(const BitPattern &pattern, int32_t length) {
  return length >= 1 ? block_mean(pattern.data(), length) : 0;
}

void copy_pattern(const WorkBuffers &buffers, const FramePart &part, BitPattern &pattern) {
  std::copy_n(buffers.receive.begin() + part.offset, part.length, pattern.begin());
}

void set_pattern_field(const ParameterForm &form, int32_t channel, const BitPattern &pattern,
                       int32_t length) {
  if (length <= 0) {
    set_field_text(form, channel == 1 ? control::pattern_ch1 : control::pattern_ch2, "");
  } else {
    pattern_to_form(form, channel, pattern, length);
  }
}

} // namespace

void program_device(const ParameterForm &form, const std::string &port, WorkBuffers &buffers) {
  strip_pattern_digits(form);
  record_from_form(form, buffers.record);
  int32_t checksum = block_mean(buffers.record.data(), record_size);
  // Both patterns are read before the port is opened: a pattern that cannot be held in its
  // buffer would make a frame the device cannot take, so nothing at all is sent.
  const int32_t length1 = pattern_from_form(form, 1, buffers.pattern1);
  const int32_t length2 = pattern_from_form(form, 2, buffers.pattern2);
  if (!pattern_fits(length1) || !pattern_fits(length2)) {
    return;
  }
  std::optional<SerialLink> opened = open_link(port);
  if (!opened) {
    return;
  }
  SerialLink &link = *opened;

  const UploadFrame frame =
      encode_upload_frame(buffers.record, buffers.pattern1, length1, buffers.pattern2, length2);
  for (const FramePart &part : frame.parts) {
    write_link(link, frame.bytes.data() + part.offset, part.length);
  }
  checksum += pattern_term(buffers.pattern1, length1);
  checksum += pattern_term(buffers.pattern2, length2);

  std::this_thread::sleep_for(reply_pause);

  // The checksum text counts only from the first batch; later batches are looked at for the
  // completion mark alone, each on its own.
  std::string reply;
  std::string checksum_text;
  const int32_t waiting = bytes_waiting(link);
  if (waiting > 0) {
    const int32_t got = read_waiting(link, buffers, waiting);
    if (got > 0) {
      reply = batch_text(buffers, got);
      checksum_text = extract_checksum_text(reply).value_or(std::string());
    }
  }

  bool confirmed = false;
  if (text_to_int(checksum_text) == checksum) {
    // No pause between the passes: the mark is taken as soon as it arrives.
    const auto give_up = Clock::now() + completion_wait_limit;
    for (;;) {
      if (has_completion_mark(reply)) {
        confirmed = true;
        break;
      }
      if (Clock::now() >= give_up) {
        break;
      }
      const int32_t more = bytes_waiting(link);
      if (more <= 0) {
        continue;
      }
      const int32_t got = read_waiting(link, buffers, more);
      if (got <= 0) {
        break;
      }
      reply = batch_text(buffers, got);
    }
  }
  if (confirmed) {
    message_box(info_title, upload_confirmed, MessageIcon::information);
  }
  close_link(link);
}

void read_out_device(const ParameterForm &form, const std::string &port, WorkBuffers &buffers) {
  std::optional<SerialLink> opened = open_link(port);
  if (!opened) {
    return;
  }
  SerialLink &link = *opened;
  write_link(link, &readout_request_mark, 1);
  std::this_thread::sleep_for(reply_pause);

  const int32_t waiting = bytes_waiting(link);
  const int32_t got = waiting > 0 ? read_waiting(link, buffers, waiting) : 0;
  if (got > 0) {
    const ReadoutOutcome reply = parse_readout_reply(buffers.receive.data(), got);
    switch (reply.status) {
    case ReadoutStatus::missing_end_mark:
      message_box("Fehler (3)", incomplete, MessageIcon::none);
      break;
    case ReadoutStatus::missing_begin_mark:
      message_box("Fehler (2)", incomplete, MessageIcon::none);
      break;
    case ReadoutStatus::missing_start_mark:
      message_box("Fehler (1)", incomplete, MessageIcon::none);
      break;
    case ReadoutStatus::marks_out_of_order:
    case ReadoutStatus::out_of_range:
      message_box("Fehler", faulty, MessageIcon::none);
      break;
    case ReadoutStatus::parsed:
      buffers.record = reply.record;
      copy_pattern(buffers, reply.pattern1, buffers.pattern1);
      copy_pattern(buffers, reply.pattern2, buffers.pattern2);
      if (text_to_int(reply.checksum_text) == reply.checksum) {
        record_to_form(buffers.record, form);
        set_pattern_field(form, 1, buffers.pattern1, reply.pattern1.length);
        set_pattern_field(form, 2, buffers.pattern2, reply.pattern2.length);
        message_box(info_title, readout_accepted, MessageIcon::information);
      }
      break;
    }
  }
  close_link(link);
}
