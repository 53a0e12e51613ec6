#include "engine/device_run.h"

#include <algorithm>
#include <memory>

#include "core/fields.h"
#include "device/frames.h"
#include "line/device_server.h"
#include "line/line.h"

namespace {

// The exchanges that a repetition may mend are those without an answer: none, one cut short or
// garbled, no completion mark, a failed line; and one whose checksum differs, which on a real
// line is most often the line (repeating an upload is safe: the device keeps only the last
// set-up). A port that does not open, or a pattern the device cannot hold, stays as it is. find
// asks again only where something answered: a port without a device, silent or failing, is its
// common case, and asking it again would only make the search slow.
bool worth_repeating(Exchange exchange, TransferStatus s) {
  switch (s) {
  case TransferStatus::line_failed:
  case TransferStatus::no_reply:
    return exchange != Exchange::find;
  case TransferStatus::line_error:
  case TransferStatus::checksum_mismatch:
  case TransferStatus::no_checksum_text:
  case TransferStatus::garbled_reply:
  case TransferStatus::not_completed:
  case TransferStatus::missing_end_mark:
  case TransferStatus::missing_begin_mark:
  case TransferStatus::missing_start_mark:
  case TransferStatus::marks_out_of_order:
  case TransferStatus::out_of_range:
    return true;
  case TransferStatus::port_not_opened:
  case TransferStatus::port_busy:
  case TransferStatus::pattern_does_not_fit:
  case TransferStatus::confirmed:
  case TransferStatus::accepted:
    return false;
  }
  return false;
}

// Before a repetition the line must have been quiet for a reply's window, so that a late answer
// to the attempt before is dropped, not taken for the repetition's.
constexpr int32_t settle_quiet_ms = reply_window_ms;
constexpr int32_t settle_limit_ms = 3000;

// The repetitions that the device's next exchange may spend: none for the run's first exchange
// when the run shows its first reply as it came.
int32_t &budget_for(const RunSettings &s, const DeviceRun &d, int32_t &left, int32_t &none) {
  none = 0;
  return d.attempts.empty() && !s.first_repeated ? none : left;
}

// One exchange with the device, repeated while a repetition may mend it and repetitions are left
// (each one spends one of them), on the device's line of the run: it stands for every exchange
// and repetition, and only a line that failed is opened anew. Every attempt is recorded in the
// device's run and reported once it has ended. An upload sends the form's set-up; a read-out
// that is accepted writes the device's into read_into.
TransferOutcome exchange_repeating(const RunSettings &s, Line &line, DeviceRun &d,
                                   Exchange exchange, const ParameterForm *upload_form,
                                   MemoryForm *read_into, int32_t &repetitions_left) {
  WorkBuffers own{};
  WorkBuffers &buffers = s.buffers != nullptr ? *s.buffers : own;
  TransferOutcome outcome{};
  // A server far away may turn the connection away only once the exchange has begun (its words
  // and its close come a round trip after the connect, which ended at a tunnel near by): nothing
  // reached the device, and the connection is made anew, asked again as a busy server is at the
  // set-up (for as long as the last client's close can take to reach it, the time it took to
  // say so more), without spending a repetition or waiting for a reply that cannot come.
  LineClock::time_point asking_until{};
  bool turned_away = false;
  for (int32_t attempt = 0;; ++attempt) {
    const bool was_open = line_is_open(line);
    const LineClock::time_point began = LineClock::now();
    const bool asking = turned_away && began < asking_until;
    if (attempt > 0 && !asking) {
      --repetitions_left;
      // A reply that comes after the deadline is none; it must not answer the repetition.
      let_line_settle(line, d.port, settle_quiet_ms, settle_limit_ms, s.opener);
    }
    std::unique_ptr<LineTrace> log;
    if (s.tracing) {
      log = std::make_unique<LineTrace>();
      log->start = s.trace_start;
    }
    const ReplyWait wait = d.attempts.empty() ? s.first_wait : ReplyWait::until_answered;
    // read's and verify's read-outs count only when two agree (find's single one has no second).
    const ExchangeOptions options{wait, log.get(), s.opener, exchange == Exchange::read};
    MemoryForm read{};
    init_memory_form(read);
    outcome = upload_form != nullptr
                  ? program_on(line, *upload_form, d.port, buffers, options)
                  : read_out_on(line, memory_form(read), d.port, buffers, options);
    const bool failed = outcome.status == TransferStatus::line_failed;
    turned_away = failed && failure_is_busy(outcome.failure);
    // An exchange that failed on a line opened for it has closed it again.
    if (!was_open && (line_is_open(line) || failed)) {
      ++d.connections;
    }
    if (upload_form != nullptr && failed && !turned_away && outcome.frame_sent > 0) {
      d.frame_out_on_failed_line = true;
    }
    if (turned_away) {
      outcome.status = TransferStatus::port_busy;
      if (asking_until == LineClock::time_point{}) {
        asking_until = LineClock::now() + std::chrono::milliseconds(busy_asked_for_ms) +
                       (LineClock::now() - began);
      }
    }
    d.attempts.push_back(Attempt{exchange, outcome});
    if (s.watch.ended != nullptr) {
      s.watch.ended(s.watch.context, d, log.get());
    }
    const bool again = turned_away
                           ? LineClock::now() < asking_until || repetitions_left > 0
                           : worth_repeating(exchange, outcome.status) && repetitions_left > 0;
    if (!again) {
      if (read_into != nullptr && outcome.status == TransferStatus::accepted) {
        *read_into = read;
      }
      break;
    }
  }
  d.outcome = outcome_of(outcome.status);
  return outcome;
}

// What the read-outs of one step came to.
enum class Agreement : uint8_t {
  agreed,      // two accepted read-outs agree byte for byte
  equals_sent, // the first equals the frame sent (for it to be false the line must have corrupted
               // the upload and then the read-out in the same bit of the same byte), or two that
               // agree do
  disagree,    // no two agreed within the repetitions
  failed,      // the last read-out was not accepted, its repetitions spent or of no use
};

// The device's checksum is weak (a mean of bytes): it misses most flipped bits, so one reply that
// agrees with it proves little. A set-up counts when something independent agrees with it: a
// second read-out byte for byte, or the frame that was sent (the first read-out only). Read-outs
// go on until one does, within the repetitions (the second read-out is none, a third and every
// later one is); the device's set-up lands in its run when it counts.
Agreement read_agreeing(const RunSettings &s, Line &line, DeviceRun &d, Exchange exchange,
                        const UploadFrame *sent) {
  int32_t left = s.retries;
  std::vector<UploadFrame> accepted;
  for (;;) {
    if (accepted.size() >= 2) {
      if (left <= 0) {
        d.outcome = RunOutcome::replies_disagree;
        d.readouts_compared = static_cast<int32_t>(accepted.size());
        return Agreement::disagree;
      }
      --left;
    }
    MemoryForm memory{};
    int32_t none = 0;
    const TransferOutcome outcome =
        exchange_repeating(s, line, d, exchange, nullptr, &memory, budget_for(s, d, left, none));
    if (outcome.status != TransferStatus::accepted) {
      return Agreement::failed;
    }
    const bool is_sent = sent != nullptr && same_set_up(outcome.frame, *sent);
    const bool seen = std::any_of(accepted.begin(), accepted.end(), [&](const UploadFrame &f) {
      return same_set_up(f, outcome.frame);
    });
    // Once a read-out showed another set-up, one that equals the frame sent may be a corrupted
    // set-up's bit flipped back by the line: it needs a second one as well.
    if ((is_sent && accepted.empty()) || seen) {
      d.has_set_up = true;
      d.set_up = memory;
      d.set_up_frame = outcome.frame;
      return is_sent ? Agreement::equals_sent : Agreement::agreed;
    }
    accepted.push_back(outcome.frame);
  }
}

} // namespace

const char *exchange_name(Exchange exchange) {
  switch (exchange) {
  case Exchange::program:
    return "program";
  case Exchange::read_back:
    return "read-back";
  case Exchange::read:
    return "read";
  case Exchange::find:
    return "find";
  }
  return "";
}

RunOutcome outcome_of(TransferStatus s) {
  switch (s) {
  case TransferStatus::port_not_opened:
    return RunOutcome::port_not_opened;
  case TransferStatus::port_busy:
    return RunOutcome::port_busy;
  case TransferStatus::line_failed:
    return RunOutcome::line_failed;
  case TransferStatus::no_reply:
    return RunOutcome::no_reply;
  case TransferStatus::line_error:
    return RunOutcome::line_error;
  case TransferStatus::checksum_mismatch:
    return RunOutcome::checksum_mismatch;
  case TransferStatus::pattern_does_not_fit:
    return RunOutcome::pattern_does_not_fit;
  case TransferStatus::no_checksum_text:
    return RunOutcome::no_checksum_text;
  case TransferStatus::garbled_reply:
    return RunOutcome::garbled_reply;
  case TransferStatus::not_completed:
    return RunOutcome::not_completed;
  case TransferStatus::confirmed:
    return RunOutcome::confirmed;
  case TransferStatus::missing_end_mark:
    return RunOutcome::missing_end_mark;
  case TransferStatus::missing_begin_mark:
    return RunOutcome::missing_begin_mark;
  case TransferStatus::missing_start_mark:
    return RunOutcome::missing_start_mark;
  case TransferStatus::marks_out_of_order:
    return RunOutcome::marks_out_of_order;
  case TransferStatus::out_of_range:
    return RunOutcome::out_of_range;
  case TransferStatus::accepted:
    return RunOutcome::accepted;
  }
  return RunOutcome::no_reply;
}

const char *run_outcome_name(RunOutcome o) {
  switch (o) {
  case RunOutcome::equal:
    return "equal";
  case RunOutcome::different:
    return "different";
  case RunOutcome::replies_disagree:
    return "replies_disagree";
  case RunOutcome::port_not_opened:
  case RunOutcome::port_busy:
  case RunOutcome::line_failed:
  case RunOutcome::no_reply:
  case RunOutcome::line_error:
  case RunOutcome::checksum_mismatch:
  case RunOutcome::pattern_does_not_fit:
  case RunOutcome::no_checksum_text:
  case RunOutcome::garbled_reply:
  case RunOutcome::not_completed:
  case RunOutcome::confirmed:
  case RunOutcome::missing_end_mark:
  case RunOutcome::missing_begin_mark:
  case RunOutcome::missing_start_mark:
  case RunOutcome::marks_out_of_order:
  case RunOutcome::out_of_range:
  case RunOutcome::accepted:
    break;
  }
  // The transfer statuses keep their own names.
  for (int32_t i = 0; i <= static_cast<int32_t>(TransferStatus::accepted); ++i) {
    const auto status = static_cast<TransferStatus>(i);
    if (outcome_of(status) == o) {
      return transfer_status_name(status);
    }
  }
  return "";
}

RunSettings answering_run(int32_t retries, const LineOpener *opener) {
  return RunSettings{opener, retries, ReplyWait::until_answered, true, true, false, {},
                     {},     nullptr};
}

void set_up_to_form(const Upload &set_up, const ParameterForm &form) {
  record_to_form(set_up.record, form);
  pattern_to_form(form, 1, set_up.pattern1, set_up.length1);
  pattern_to_form(form, 2, set_up.pattern2, set_up.length2);
}

MemoryForm form_of_upload(const Upload &upload) {
  MemoryForm memory{};
  init_memory_form(memory);
  set_up_to_form(upload, memory_form(memory));
  return memory;
}

std::vector<Difference> differences_between(const UploadFrame &expected_frame,
                                            const MemoryForm &expected,
                                            const UploadFrame &found_frame,
                                            const MemoryForm &found) {
  MemoryForm a = expected;
  MemoryForm b = found;
  const ParameterForm want = memory_form(a);
  const ParameterForm have = memory_form(b);
  std::vector<Difference> out;
  for (const SetUpField &f : set_up_fields) {
    if (field_differs(expected_frame, found_frame, f)) {
      out.push_back(Difference{f.id, get_field_text(want, f.id), get_field_text(have, f.id)});
    }
  }
  return out;
}

// A read-back that shows (by two agreeing read-outs) that the device took something else is, on
// a real line, the line: the device's weak checksum let a corrupted frame through. The upload is
// repeated then, as for a checksum that differs, within the repetitions.
void program_checked(const RunSettings &s, const ParameterForm &form, DeviceRun &d) {
  Line line;
  int32_t uploads_left = s.retries;
  for (;;) {
    int32_t none = 0;
    d.uploaded = true;
    d.upload = exchange_repeating(s, line, d, Exchange::program, &form, nullptr,
                                  budget_for(s, d, uploads_left, none));
    if (d.frame_out_on_failed_line && (d.upload.status == TransferStatus::port_not_opened ||
                                       d.upload.status == TransferStatus::port_busy)) {
      // The port opened for the run; what became of the device is the failed line's doing.
      d.outcome = RunOutcome::line_failed;
    }
    if (d.upload.status != TransferStatus::confirmed || !s.read_back) {
      return;
    }
    d.has_set_up = false;
    const Agreement back = read_agreeing(s, line, d, Exchange::read_back, &d.upload.frame);
    if (back == Agreement::disagree || back == Agreement::failed) {
      return;
    }
    if (back == Agreement::equals_sent) {
      d.outcome = RunOutcome::confirmed;
      return;
    }
    if (uploads_left > 0) {
      --uploads_left;
      continue;
    }
    d.differences = differences_between(d.upload.frame, form_of_upload(upload_from_form(form)),
                                        d.set_up_frame, d.set_up);
    d.outcome = RunOutcome::different;
    return;
  }
}

void read_agreed(const RunSettings &s, DeviceRun &d) {
  Line line;
  read_agreeing(s, line, d, Exchange::read, nullptr);
}

void verify_against(const RunSettings &s, const UploadFrame &expected_frame,
                    const MemoryForm &expected, DeviceRun &d) {
  read_agreed(s, d);
  if (!d.has_set_up) {
    return;
  }
  d.differences = differences_between(expected_frame, expected, d.set_up_frame, d.set_up);
  d.outcome = d.differences.empty() ? RunOutcome::equal : RunOutcome::different;
}

void find_on(const RunSettings &s, DeviceRun &d) {
  Line line;
  MemoryForm memory{};
  int32_t repetitions = s.retries;
  int32_t none = 0;
  const TransferOutcome outcome = exchange_repeating(s, line, d, Exchange::find, nullptr, &memory,
                                                     budget_for(s, d, repetitions, none));
  if (outcome.status == TransferStatus::accepted) {
    d.has_set_up = true;
    d.set_up = memory;
    d.set_up_frame = outcome.frame;
  }
}
