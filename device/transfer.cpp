#include "device/transfer.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

#include "core/text.h"
#include "device/frames.h"
#include "device/zaft1_line.h"
#include "line/serial_port.h"

namespace {

using Clock = LineClock;
using std::chrono::milliseconds;

// Between the last byte written and the first look at the input queue.
constexpr milliseconds reply_pause{reply_window_ms};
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
// line_broken when the line failed.
int32_t read_waiting(Line &line, WorkBuffers &buffers, int32_t at) {
  const int32_t waiting = line_bytes_waiting(line);
  if (waiting <= 0) {
    return waiting;
  }
  return line_read(line, buffers.receive.data() + at, std::min(waiting, receive_buffer_size - at));
}

// Writes the bytes as one part of a frame; gives how many of them the port took. Fewer than all
// end the exchange: a later part would reach the device out of place.
int32_t send_part(Line &line, const uint8_t *bytes, int32_t count) {
  return std::max(line_write(line, bytes, count), 0);
}

// The end of the pause after a frame of count bytes whose first byte was written at began. The
// pause counts from when the last byte can have reached the device at 9600 baud: a port that
// takes bytes faster than the line carries them (a pseudo-terminal, an adapter's buffer, a
// connection to a device server, which adds its round trip) would otherwise begin it early.
Clock::time_point end_of_pause(const Line &line, Clock::time_point began, int32_t count) {
  return std::max(Clock::now(), began + line_time(zaft1_line, count) + line.latency + line.jitter) +
         reply_pause;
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
TransferStatus wait_for_completion(Line &line, WorkBuffers &buffers, std::string reply) {
  const auto give_up = Clock::now() + completion_wait_limit;
  for (;;) {
    if (has_completion_mark(reply)) {
      return TransferStatus::confirmed;
    }
    const int32_t left = ms_until(give_up);
    if (left == 0) {
      return TransferStatus::not_completed;
    }
    const int32_t waiting = line_wait(line, left);
    if (waiting == 0) {
      continue;
    }
    const int32_t got = waiting == line_broken ? line_broken : read_waiting(line, buffers, 0);
    if (got == line_broken) {
      return TransferStatus::line_failed;
    }
    if (got == 0) {
      return TransferStatus::not_completed;
    }
    reply = batch_text(buffers, got);
  }
}

// The checksum that a reply states by the window's rule: the value of its checksum text.
std::optional<int32_t> stated_checksum(const WorkBuffers &buffers, int32_t got) {
  const std::optional<std::string> text = extract_checksum_text(batch_text(buffers, got));
  return text ? std::optional<int32_t>(text_to_int(*text)) : std::nullopt;
}

// Whether the bytes received so far settle the reply that an exchange waits for, so that a
// caller waiting on answers need not wait out the pause; checksum is the one computed.
using ReplySettled = bool (*)(const WorkBuffers &buffers, int32_t got, int32_t checksum);

// An upload reply is settled once it is whole as a device sends it; or once it is no longer what
// a device sends and its checksum text either differs (a garbled reply) or, agreeing, is
// followed by the completion mark. One without a checksum text is read on: one may still come. A
// checksum text that differs waits for its completion mark too, so that what follows it is seen
// before the device is taken to refuse.
bool upload_reply_settled(const WorkBuffers &buffers, int32_t got, int32_t checksum) {
  const UploadReplyForm form = device_upload_reply(buffers.receive.data(), got).form;
  if (form == UploadReplyForm::complete) {
    return true;
  }
  const std::optional<int32_t> stated = stated_checksum(buffers, got);
  return form == UploadReplyForm::other && stated &&
         (*stated != checksum || has_completion_mark(batch_text(buffers, got)));
}

bool readout_reply_settled(const WorkBuffers &buffers, int32_t got, int32_t) {
  return readout_reply_complete(buffers.receive.data(), got);
}

// Reads into the receive buffer from got on until the bytes settle the reply, the buffer is
// full, the line has been quiet for quiet_ms, or until has come. Gives the number of bytes
// received in all, or line_broken.
int32_t read_on(Line &line, WorkBuffers &buffers, int32_t got, Clock::time_point until,
                int32_t quiet_ms, ReplySettled settled, int32_t checksum,
                Clock::time_point *last_arrival = nullptr,
                Clock::time_point *first_arrival = nullptr) {
  while (got < receive_buffer_size && !settled(buffers, got, checksum)) {
    const int32_t left = ms_until(until);
    const int32_t waiting = left == 0 ? 0 : line_wait(line, std::min(left, quiet_ms));
    const int32_t more = waiting <= 0 ? waiting : read_waiting(line, buffers, got);
    if (more == line_broken) {
      return line_broken;
    }
    if (more == 0) {
      break; // quiet, past the time, or a read that brought nothing although bytes were waiting
    }
    if (got == 0 && first_arrival != nullptr) {
      *first_arrival = Clock::now();
    }
    got += more;
    if (last_arrival != nullptr) {
      *last_arrival = Clock::now();
    }
  }
  return got;
}

// What has arrived by the end of the pause, read into the receive buffer: after the whole pause,
// or, waiting on answers, as it comes until it settles the reply. Gives the number of bytes or
// line_broken.
int32_t receive_within_pause(Line &line, WorkBuffers &buffers, Clock::time_point pause_end,
                             ReplyWait wait, ReplySettled settled, int32_t checksum,
                             Clock::time_point *last_arrival = nullptr,
                             Clock::time_point *first_arrival = nullptr) {
  if (wait == ReplyWait::fixed_pause) {
    const int32_t got =
        line_pause(line, ms_until(pause_end)) ? read_waiting(line, buffers, 0) : line_broken;
    if (last_arrival != nullptr) {
      *last_arrival = Clock::now();
    }
    return got;
  }
  return read_on(line, buffers, 0, pause_end, INT32_MAX, settled, checksum, last_arrival,
                 first_arrival);
}

// A read-out reply that has begun is read on while it keeps coming. The quiet that ends it is a
// few byte times, and as long again as the line may hold bytes back.
int32_t read_rest_of_reply(Line &line, WorkBuffers &buffers, int32_t got,
                           Clock::time_point arrived_by, Clock::time_point give_up) {
  const int32_t quiet_ms =
      reply_gap_ms +
      static_cast<int32_t>(
          std::chrono::duration_cast<milliseconds>(line.hold_back + line.jitter).count());
  Clock::time_point last_arrival = arrived_by;
  const int32_t total =
      read_on(line, buffers, got, give_up, quiet_ms, readout_reply_settled, 0, &last_arrival);
  // A reply that went quiet before it was whole may have been held back longer than allowed; if
  // its rest comes later, that says how long.
  line.cut_at = total > 0 && !readout_reply_complete(buffers.receive.data(), total)
                    ? last_arrival
                    : Clock::time_point{};
  return total;
}

Line open_port(const std::string &port, const LineOpener *opener) {
  return opener != nullptr
             ? opener->open(port, zaft1_line, opener->setup_timeout_ms, opener->round_trip_ms)
             : open_serial_line(port, zaft1_line);
}

// Makes the line ready for an exchange: opened for the port when it is not open, else cleared of
// what waits on it. False, with the outcome saying why, when it cannot be used.
bool ready_for(Line &line, const std::string &port, const ExchangeOptions &options,
               TransferOutcome &outcome) {
  if (line_is_open(line)) {
    if (!line_drop_waiting(line)) {
      outcome.status = TransferStatus::line_failed;
      outcome.failure = line.failure;
      line_close(line);
      return false;
    }
  } else {
    line = open_port(port, options.opener);
    if (!line_is_open(line)) {
      outcome.status = failure_is_busy(line.failure) ? TransferStatus::port_busy
                                                     : TransferStatus::port_not_opened;
      outcome.failure = line.failure;
      return false;
    }
  }
  line.trace = options.trace;
  return true;
}

// After an exchange: the trace is the caller's and goes; a failed line's reason goes into the
// outcome, and the line is closed.
void done_with(Line &line, TransferOutcome &outcome) {
  line.trace = nullptr;
  if (outcome.status == TransferStatus::line_failed) {
    outcome.failure = line.failure;
    line_close(line);
  }
}

// The upload from its first byte to its judged reply, on an open line.
TransferStatus upload(Line &line, const UploadFrame &frame, WorkBuffers &buffers, ReplyWait wait,
                      TransferOutcome &outcome) {
  const Clock::time_point settled_by =
      line_settle_before_write(line, line_time(zaft1_line, frame.size));
  const Clock::time_point began = Clock::now();
  for (const FramePart &part : frame.parts) {
    const int32_t took = send_part(line, frame.bytes.data() + part.offset, part.length);
    outcome.frame_sent += took;
    if (took != part.length) {
      return TransferStatus::line_failed;
    }
  }
  if (!line_settle_after_write(line, settled_by)) {
    return TransferStatus::line_failed;
  }
  const int32_t errors_before = line.errors_reported;
  line.answer_due_from = began + line_time(zaft1_line, frame.size);
  // The checksum text counts only from the first batch.
  const int32_t got = receive_within_pause(line, buffers, end_of_pause(line, began, frame.size),
                                           wait, upload_reply_settled, outcome.checksum);
  if (got == line_broken) {
    return TransferStatus::line_failed;
  }
  if (got == 0) {
    return TransferStatus::no_reply;
  }
  line.round_trip_unknown = false;
  // A reply during which the line reported an error does not count, whatever it said.
  const auto judged = [&](TransferStatus status) {
    return line.errors_reported != errors_before ? TransferStatus::line_error : status;
  };
  const std::string reply = batch_text(buffers, got);
  const std::optional<std::string> checksum_text = extract_checksum_text(reply);
  if (!checksum_text) {
    return judged(TransferStatus::no_checksum_text);
  }
  outcome.device_checksum = text_to_int(*checksum_text);
  if (wait == ReplyWait::until_answered && outcome.device_checksum != outcome.checksum) {
    // Only a reply that a device sends refuses: a sign, other characters, noise around it are
    // the line's, and no refusal. A checksum that agrees confirms as the window's does (with
    // the read-back to check it), bytes around it or a completion mark that comes later.
    const DeviceUploadReply device = device_upload_reply(buffers.receive.data(), got);
    if (device.form != UploadReplyForm::checksum && device.form != UploadReplyForm::complete) {
      return judged(TransferStatus::garbled_reply);
    }
    outcome.device_checksum = device.checksum;
  }
  if (outcome.device_checksum != outcome.checksum) {
    return judged(TransferStatus::checksum_mismatch);
  }
  return judged(wait_for_completion(line, buffers, reply));
}

// The read-out request and the reply, on an open line: gives the number of bytes received, or
// the status that ends the read-out.
int32_t request_readout(Line &line, WorkBuffers &buffers, ReplyWait wait, TransferStatus &status) {
  const Clock::time_point settled_by = line_settle_before_write(line, line_time(zaft1_line, 1));
  const Clock::time_point began = Clock::now();
  const Clock::time_point give_up = began + reply_limit + line.latency;
  status = TransferStatus::line_failed;
  if (send_part(line, &readout_request_mark, 1) != 1 ||
      !line_settle_after_write(line, settled_by)) {
    return 0;
  }
  const int32_t errors_before = line.errors_reported;
  line.answer_due_from = began + line_time(zaft1_line, 1);
  Clock::time_point arrived_by{};
  Clock::time_point began_to_arrive{};
  int32_t got = receive_within_pause(line, buffers, end_of_pause(line, began, 1), wait,
                                     readout_reply_settled, 0, &arrived_by, &began_to_arrive);
  if (got > 0) {
    line.round_trip_unknown = false;
    // The device answers a read-out request at once: how long its answer took beyond the
    // request's line time is a sample of the path's round trip.
    if (began_to_arrive != Clock::time_point{}) {
      line_note_answer(line, began_to_arrive - line.answer_due_from);
    }
    got = read_rest_of_reply(line, buffers, got, arrived_by, give_up);
  }
  status = got == line_broken ? TransferStatus::line_failed : TransferStatus::no_reply;
  if (got > 0 && line.errors_reported != errors_before) {
    // The reply came while the line reported an error: it does not count.
    status = TransferStatus::line_error;
    return 0;
  }
  return got;
}

} // namespace

TransferOutcome program_on(Line &line, const ParameterForm &form, const std::string &port,
                           WorkBuffers &buffers, const ExchangeOptions &options) {
  TransferOutcome outcome{TransferStatus::port_not_opened, 0, 0, {}, {}, 0};
  // Both patterns are read before the port is opened: a pattern longer than the device holds
  // would make a frame the device cannot take, so nothing at all is sent.
  const Upload sent = upload_from_form(form);
  if (!upload_fits(sent)) {
    outcome.status = TransferStatus::pattern_does_not_fit;
    return outcome;
  }
  outcome.checksum = sent.checksum;
  if (!ready_for(line, port, options, outcome)) {
    return outcome;
  }
  outcome.frame =
      encode_upload_frame(sent.record, sent.pattern1, sent.length1, sent.pattern2, sent.length2);
  outcome.status = upload(line, outcome.frame, buffers, options.wait, outcome);
  done_with(line, outcome);
  return outcome;
}

TransferOutcome program_device(const ParameterForm &form, const std::string &port,
                               WorkBuffers &buffers, const ExchangeOptions &options) {
  Line line;
  return program_on(line, form, port, buffers, options);
}

void let_line_settle(Line &line, const std::string &port, int32_t quiet_ms, int32_t limit_ms,
                     const LineOpener *opener) {
  if (!line_is_open(line)) {
    line = open_port(port, opener);
  }
  if (!line_is_open(line)) {
    return;
  }
  const Clock::time_point give_up = deadline_in(limit_ms);
  uint8_t dropped[receive_buffer_size];
  for (int32_t left = ms_until(give_up); left > 0; left = ms_until(give_up)) {
    const int32_t waiting = line_wait(line, std::min(left, quiet_ms));
    if (waiting <= 0) {
      break; // quiet for the whole time, or the line has failed
    }
    // The reply that came too late, on a path whose round trip is still to be learnt, says how
    // late the device's answers come: the repetition waits that much longer.
    if (line.round_trip_unknown && line.answer_due_from != Clock::time_point{}) {
      line.latency = std::max(line.latency, Clock::now() - line.answer_due_from);
      line.round_trip_unknown = false;
    }
    // The rest of a reply that was cut short says how long the path held it back.
    if (line.cut_at != Clock::time_point{}) {
      line.jitter = std::max(line.jitter, Clock::now() - line.cut_at);
      line.cut_at = {};
    }
    if (line_read(line, dropped, std::min(waiting, receive_buffer_size)) <= 0) {
      break;
    }
  }
  // What was cut short before the settle, and did not come meanwhile, is no measure later on.
  line.cut_at = {};
  if (line.failure.kind != LineFailureKind::none) {
    line_close(line);
  }
}

TransferOutcome read_out_on(Line &line, const ParameterForm &form, const std::string &port,
                            WorkBuffers &buffers, const ExchangeOptions &options) {
  TransferOutcome outcome{TransferStatus::port_not_opened, 0, 0, {}, {}, 0};
  if (!ready_for(line, port, options, outcome)) {
    return outcome;
  }
  if (options.agreement_follows) {
    line.settle.quiet = {};
  }
  const int32_t got = request_readout(line, buffers, options.wait, outcome.status);
  done_with(line, outcome);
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
  outcome.frame = encode_upload_frame(buffers.record, buffers.pattern1, reply.pattern1.length,
                                      buffers.pattern2, reply.pattern2.length);
  record_to_form(buffers.record, form);
  // An empty pattern writes the empty text.
  pattern_to_form(form, 1, buffers.pattern1, reply.pattern1.length);
  pattern_to_form(form, 2, buffers.pattern2, reply.pattern2.length);
  return outcome;
}

TransferOutcome read_out_device(const ParameterForm &form, const std::string &port,
                                WorkBuffers &buffers, const ExchangeOptions &options) {
  Line line;
  return read_out_on(line, form, port, buffers, options);
}
