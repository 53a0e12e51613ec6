#include "device/transfer.h"

#include <algorithm>
#include <chrono>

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
// The completion wait looks at the queue at least this often.
constexpr int32_t completion_poll_ms = 10;
// A read-out reply of two full patterns (558 bytes) outlasts the pause at 9600 baud. One that
// has begun is read on while it keeps coming: until it is whole, until the line has been quiet
// for this long (a few byte times, and room for a USB adapter's 16 ms latency timer), until the
// receive buffer is full, or until this long after the request.
constexpr int32_t reply_gap_ms = 30;
constexpr milliseconds reply_limit{2000};

int32_t remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

// Reads what is waiting into the receive buffer from offset at, at most up to its end; the rest
// stays queued. Gives the number read: 0 when nothing was waiting or the read failed.
int32_t read_waiting(SerialLink &link, WorkBuffers &buffers, int32_t at) {
  const int32_t waiting = bytes_waiting(link);
  if (waiting <= 0) {
    return 0;
  }
  return read_link(link, buffers.receive.data() + at, std::min(waiting, receive_buffer_size - at));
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
    const int32_t left = remaining_ms(give_up);
    if (left == 0) {
      return TransferStatus::not_completed;
    }
    if (!wait_link(link, std::min(left, completion_poll_ms))) {
      continue;
    }
    const int32_t got = read_waiting(link, buffers, 0);
    if (got <= 0) {
      return TransferStatus::not_completed;
    }
    reply = batch_text(buffers, got);
  }
}

// Reads on into the receive buffer while a begun reply is incomplete and still coming.
int32_t read_rest_of_reply(SerialLink &link, WorkBuffers &buffers, int32_t got,
                           Clock::time_point give_up) {
  while (got < receive_buffer_size && !readout_reply_complete(buffers.receive.data(), got)) {
    const int32_t left = remaining_ms(give_up);
    if (left == 0 || !wait_link(link, std::min(left, reply_gap_ms))) {
      break;
    }
    const int32_t more = read_waiting(link, buffers, got);
    if (more <= 0) {
      break;
    }
    got += more;
  }
  return got;
}

TransferStatus status_of(ReadoutStatus status) {
  switch (status) {
  case ReadoutStatus::missing_end_mark:
    return TransferStatus::missing_end_mark;
  case ReadoutStatus::missing_begin_mark:
    return TransferStatus::missing_begin_mark;
  case ReadoutStatus::missing_start_mark:
    return TransferStatus::missing_start_mark;
  case ReadoutStatus::marks_out_of_order:
    return TransferStatus::marks_out_of_order;
  case ReadoutStatus::out_of_range:
    return TransferStatus::out_of_range;
  case ReadoutStatus::parsed:
    break;
  }
  return TransferStatus::accepted;
}

} // namespace

TransferOutcome program_device(const ParameterForm &form, const std::string &port,
                               WorkBuffers &buffers) {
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
  std::optional<SerialLink> opened = open_link(port, &outcome.port_error);
  if (!opened) {
    return outcome;
  }
  SerialLink &link = *opened;

  const UploadFrame frame =
      encode_upload_frame(buffers.record, buffers.pattern1, length1, buffers.pattern2, length2);
  for (const FramePart &part : frame.parts) {
    write_link(link, frame.bytes.data() + part.offset, part.length);
  }
  pause_link(reply_pause);

  // The checksum text counts only from the first batch.
  const int32_t got = read_waiting(link, buffers, 0);
  if (got <= 0) {
    outcome.status = TransferStatus::no_reply;
  } else {
    const std::string reply = batch_text(buffers, got);
    const std::optional<std::string> checksum_text = extract_checksum_text(reply);
    if (!checksum_text) {
      outcome.status = TransferStatus::no_checksum_text;
    } else {
      outcome.device_checksum = text_to_int(*checksum_text);
      outcome.status = outcome.device_checksum != outcome.checksum
                           ? TransferStatus::checksum_mismatch
                           : wait_for_completion(link, buffers, reply);
    }
  }
  close_link(link);
  return outcome;
}

TransferOutcome read_out_device(const ParameterForm &form, const std::string &port,
                                WorkBuffers &buffers) {
  TransferOutcome outcome{TransferStatus::port_not_opened, 0, 0, {}};
  std::optional<SerialLink> opened = open_link(port, &outcome.port_error);
  if (!opened) {
    return outcome;
  }
  SerialLink &link = *opened;
  write_link(link, &readout_request_mark, 1);
  const auto give_up = Clock::now() + reply_limit;
  pause_link(reply_pause);

  int32_t got = read_waiting(link, buffers, 0);
  if (got <= 0) {
    outcome.status = TransferStatus::no_reply;
    close_link(link);
    return outcome;
  }
  got = read_rest_of_reply(link, buffers, got, give_up);
  close_link(link);

  const ReadoutOutcome reply = parse_readout_reply(buffers.receive.data(), got);
  outcome.status = status_of(reply.status);
  if (reply.status != ReadoutStatus::parsed) {
    return outcome;
  }
  buffers.record = reply.record;
  copy_pattern(buffers, reply.pattern1, buffers.pattern1);
  copy_pattern(buffers, reply.pattern2, buffers.pattern2);
  outcome.checksum = reply.checksum;
  outcome.device_checksum = text_to_int(reply.checksum_text);
  if (outcome.device_checksum != outcome.checksum) {
    outcome.status = TransferStatus::checksum_mismatch;
    return outcome;
  }
  record_to_form(buffers.record, form);
  // An empty pattern writes the empty text.
  pattern_to_form(form, 1, buffers.pattern1, reply.pattern1.length);
  pattern_to_form(form, 2, buffers.pattern2, reply.pattern2.length);
  return outcome;
}

const char *transfer_status_name(TransferStatus s) {
  switch (s) {
  case TransferStatus::port_not_opened:
    return "port_not_opened";
  case TransferStatus::no_reply:
    return "no_reply";
  case TransferStatus::checksum_mismatch:
    return "checksum_mismatch";
  case TransferStatus::pattern_does_not_fit:
    return "pattern_does_not_fit";
  case TransferStatus::no_checksum_text:
    return "no_checksum_text";
  case TransferStatus::not_completed:
    return "not_completed";
  case TransferStatus::confirmed:
    return "confirmed";
  case TransferStatus::missing_end_mark:
    return "missing_end_mark";
  case TransferStatus::missing_begin_mark:
    return "missing_begin_mark";
  case TransferStatus::missing_start_mark:
    return "missing_start_mark";
  case TransferStatus::marks_out_of_order:
    return "marks_out_of_order";
  case TransferStatus::out_of_range:
    return "out_of_range";
  case TransferStatus::accepted:
    return "accepted";
  }
  return "unknown";
}
