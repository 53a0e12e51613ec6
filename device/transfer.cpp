#include "device/transfer.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/text.h"
#include "device/frames.h"
#include "device/serial.h"

namespace {

using Clock = LinkClock;
using std::chrono::milliseconds;

// Between the last byte written and the first look at the input queue.
constexpr milliseconds reply_pause{500};
// A device that confirms the checksum but never completes would otherwise hold the window for
// good; after this long the upload ends like any other unconfirmed upload.
constexpr milliseconds completion_wait_limit{5000};
// A read-out reply of two full patterns (558 bytes) outlasts the pause at 9600 baud. One that
// has begun is read on while it keeps coming: until it is whole, until the line has been quiet
// for this long (a few byte times, and room for a USB adapter's 16 ms latency timer), until the
// receive buffer is full, or until this long after the request.
constexpr int32_t reply_gap_ms = 30;
constexpr milliseconds reply_limit{2000};

// Reads what is waiting into the receive buffer from offset at, at most up to its end; the rest
// stays queued. Gives the number read: 0 when nothing was waiting or the read brought nothing,
// link_failed when the line failed.
int32_t read_waiting(SerialLink &link, WorkBuffers &buffers, int32_t at) {
  const int32_t waiting = bytes_waiting(link);
  if (waiting <= 0) {
    return waiting;
  }
  return read_link(link, buffers.receive.data() + at, std::min(waiting, receive_buffer_size - at));
}

// Writes the bytes as one part of a frame; false when the port did not take every one of them,
// which ends the exchange: a later part would reach the device out of place.
bool send_part(SerialLink &link, const uint8_t *bytes, int32_t count) {
  return write_link(link, bytes, count) == count;
}

// The pause after a frame of count bytes whose first byte was written at began. It counts from
// when the last byte can have reached the device at 9600 baud: a port that takes bytes faster
// than the line carries them (a pseudo-terminal, an adapter's buffer) would otherwise begin the
// pause early. False when the line failed meanwhile.
bool pause_for_reply(SerialLink &link, Clock::time_point began, int32_t count) {
  const Clock::time_point on_the_line = std::max(Clock::now(), began + line_time(count));
  return pause_link(link, ms_until(on_the_line + reply_pause));
}

std::string batch_text(const WorkBuffers &buffers, int32_t count) {
  return std::string(reinterpret_cast<const char *>(buffers.receive.data()),
                     static_cast<size_t>(count));
}

void copy_pattern(const WorkBuffers &buffers, const FramePart &part, BitPattern &pattern) {
  std::copy_n(buffers.receive.begin() + part.offset, part.length, pattern.begin());
}

// After a confirmed checksum: waits for the completion mark in the batch already read or in a
// later one, each batch looked at on its own.
TransferStatus wait_for_completion(SerialLink &link, WorkBuffers &buffers, std::string reply) {
  const auto give_up = Clock::now() + completion_wait_limit;
  for (;;) {
    if (has_completion_mark(reply)) {
      return TransferStatus::confirmed;
    }
    const int32_t left = ms_until(give_up);
    if (left == 0) {
      return TransferStatus::not_completed;
    }
    const int32_t waiting = wait_link(link, left);
    if (waiting == 0) {
      continue;
    }
    const int32_t got = waiting == link_failed ? link_failed : read_waiting(link, buffers, 0);
    if (got == link_failed) {
      return TransferStatus::line_failed;
    }
    if (got == 0) {
      return TransferStatus::not_completed;
    }
    reply = batch_text(buffers, got);
  }
}

// Reads on into the receive buffer while a begun reply is incomplete and still coming. Gives
// the number of bytes received in all, or link_failed.
int32_t read_rest_of_reply(SerialLink &link, WorkBuffers &buffers, int32_t got,
                           Clock::time_point give_up) {
  while (got < receive_buffer_size && !readout_reply_complete(buffers.receive.data(), got)) {
    const int32_t left = ms_until(give_up);
    const int32_t waiting = left == 0 ? 0 : wait_link(link, std::min(left, reply_gap_ms));
    const int32_t more = waiting <= 0 ? waiting : read_waiting(link, buffers, got);
    if (more == link_failed) {
      return link_failed;
    }
    if (more == 0) {
      break;
    }
    got += more;
  }
  return got;
}

// Opens the port for an exchange; on failure the outcome says why.
std::optional<SerialLink> open_for(const std::string &port, LinkTraceLog *trace,
                                   TransferOutcome &outcome) {
  LinkOpenError error{false, {}};
  std::optional<SerialLink> link = open_link(port, &error);
  if (!link) {
    outcome.status = error.busy ? TransferStatus::port_busy : TransferStatus::port_not_opened;
    outcome.port_error = error.reason;
  } else {
    link->trace = trace;
  }
  return link;
}

// The upload from its first byte to its judged reply, on an open link.
TransferStatus upload(SerialLink &link, const UploadFrame &frame, WorkBuffers &buffers,
                      TransferOutcome &outcome) {
  const Clock::time_point began = Clock::now();
  for (const FramePart &part : frame.parts) {
    if (!send_part(link, frame.bytes.data() + part.offset, part.length)) {
      return TransferStatus::line_failed;
    }
  }
  if (!pause_for_reply(link, began, frame.size)) {
    return TransferStatus::line_failed;
  }
  // The checksum text counts only from the first batch.
  const int32_t got = read_waiting(link, buffers, 0);
  if (got == link_failed) {
    return TransferStatus::line_failed;
  }
  if (got == 0) {
    return TransferStatus::no_reply;
  }
  const std::string reply = batch_text(buffers, got);
  const std::optional<std::string> checksum_text = extract_checksum_text(reply);
  if (!checksum_text) {
    return TransferStatus::no_checksum_text;
  }
  outcome.device_checksum = text_to_int(*checksum_text);
  if (outcome.device_checksum != outcome.checksum) {
    return TransferStatus::checksum_mismatch;
  }
  return wait_for_completion(link, buffers, reply);
}

// The read-out request and the reply, on an open link: gives the number of bytes received, or
// the status that ends the read-out.
int32_t request_readout(SerialLink &link, WorkBuffers &buffers, TransferStatus &status) {
  const Clock::time_point began = Clock::now();
  const Clock::time_point give_up = began + reply_limit;
  if (!send_part(link, &readout_request_mark, 1) || !pause_for_reply(link, began, 1)) {
    status = TransferStatus::line_failed;
    return 0;
  }
  int32_t got = read_waiting(link, buffers, 0);
  if (got > 0) {
    got = read_rest_of_reply(link, buffers, got, give_up);
  }
  status = got == link_failed ? TransferStatus::line_failed : TransferStatus::no_reply;
  return got;
}

} // namespace

TransferOutcome program_device(const ParameterForm &form, const std::string &port,
                               WorkBuffers &buffers, LinkTraceLog *trace) {
  TransferOutcome outcome{TransferStatus::port_not_opened, 0, 0, {}};
  strip_pattern_digits(form);
  record_from_form(form, buffers.record);
  // Both patterns are read before the port is opened: a pattern longer than the device holds
  // would make a frame the device cannot take, so nothing at all is sent.
  const int32_t length1 = pattern_from_form(form, 1, buffers.pattern1);
  const int32_t length2 = pattern_from_form(form, 2, buffers.pattern2);
  if (!pattern_fits(length1) || !pattern_fits(length2)) {
    outcome.status = TransferStatus::pattern_does_not_fit;
    return outcome;
  }
  outcome.checksum = transfer_checksum(buffers.record, buffers.pattern1.data(), length1,
                                       buffers.pattern2.data(), length2);
  std::optional<SerialLink> link = open_for(port, trace, outcome);
  if (!link) {
    return outcome;
  }
  const UploadFrame frame =
      encode_upload_frame(buffers.record, buffers.pattern1, length1, buffers.pattern2, length2);
  outcome.status = upload(*link, frame, buffers, outcome);
  close_link(*link);
  return outcome;
}

TransferOutcome read_out_device(const ParameterForm &form, const std::string &port,
                                WorkBuffers &buffers, LinkTraceLog *trace) {
  TransferOutcome outcome{TransferStatus::port_not_opened, 0, 0, {}};
  std::optional<SerialLink> link = open_for(port, trace, outcome);
  if (!link) {
    return outcome;
  }
  const int32_t got = request_readout(*link, buffers, outcome.status);
  close_link(*link);
  if (got <= 0) {
    return outcome;
  }
  const ReadoutOutcome reply = parse_readout_reply(buffers.receive.data(), got);
  outcome.status = reply.status;
  if (reply.status != TransferStatus::accepted &&
      reply.status != TransferStatus::checksum_mismatch) {
    return outcome;
  }
  outcome.checksum = reply.checksum;
  outcome.device_checksum = text_to_int(reply.checksum_text);
  if (reply.status == TransferStatus::checksum_mismatch) {
    return outcome;
  }
  buffers.record = reply.record;
  copy_pattern(buffers, reply.pattern1, buffers.pattern1);
  copy_pattern(buffers, reply.pattern2, buffers.pattern2);
  record_to_form(buffers.record, form);
  // An empty pattern writes the empty text.
  pattern_to_form(form, 1, buffers.pattern1, reply.pattern1.length);
  pattern_to_form(form, 2, buffers.pattern2, reply.pattern2.length);
  return outcome;
}
