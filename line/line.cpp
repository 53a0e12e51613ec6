#include "line/line.h"
#include "line/line_loops.h"

#include <algorithm>
#include <array>
#include <utility>

Line::Line(Line &&other) noexcept
    : ops(std::exchange(other.ops, nullptr)), state(std::exchange(other.state, nullptr)),
      latency(other.latency), hold_back(other.hold_back),
      drop_before_first_write(other.drop_before_first_write), written(other.written),
      round_trip_unknown(other.round_trip_unknown), answer_due_from(other.answer_due_from),
      jitter(other.jitter), least_answer(other.least_answer), answered(other.answered),
      cut_at(other.cut_at), settle(other.settle), errors_reported(other.errors_reported),
      trace(other.trace), failure(std::move(other.failure)) {}

Line &Line::operator=(Line &&other) noexcept {
  if (this != &other) {
    line_close(*this);
    ops = std::exchange(other.ops, nullptr);
    state = std::exchange(other.state, nullptr);
    latency = other.latency;
    hold_back = other.hold_back;
    drop_before_first_write = other.drop_before_first_write;
    round_trip_unknown = other.round_trip_unknown;
    answer_due_from = other.answer_due_from;
    jitter = other.jitter;
    least_answer = other.least_answer;
    answered = other.answered;
    cut_at = other.cut_at;
    written = other.written;
    settle = other.settle;
    errors_reported = other.errors_reported;
    trace = other.trace;
    failure = std::move(other.failure);
  }
  return *this;
}

Line::~Line() { line_close(*this); }

bool line_is_open(const Line &line) { return line.ops != nullptr; }

void line_allow_jitter(Line &line, LineClock::duration spread) {
  line.jitter = std::max(line.jitter, std::min(spread, line.latency));
}

void line_note_answer(Line &line, LineClock::duration took) {
  if (!line.answered || took < line.least_answer) {
    line.least_answer = took;
  }
  line.answered = true;
  line_allow_jitter(line, took - line.least_answer);
}

bool failure_is_busy(const LineFailure &failure) {
  return failure.kind == LineFailureKind::port_busy || failure.kind == LineFailureKind::server_busy;
}

void fail_line(Line &line, const LineFailure &failure) {
  if (line.failure.kind == LineFailureKind::none) {
    line.failure = failure;
  }
}

void fail_line(Line &line, LineFailureKind kind) {
  LineFailure failure{};
  failure.kind = kind;
  fail_line(line, failure);
}

Line failed_line(const LineFailure &failure) {
  Line line;
  line.failure = failure;
  return line;
}

bool line_drop_waiting(Line &line) {
  if (!line_is_open(line)) {
    return false;
  }
  // What is waiting when asked, no more: a server that sends without end must not hold the
  // caller, and what comes later comes after the caller's moment anyway.
  const int32_t waiting = line.ops->bytes_waiting(line);
  if (waiting == line_broken) {
    return false;
  }
  int32_t dropped = 0;
  while (dropped < waiting) {
    std::array<uint8_t, 512> bytes;
    const int32_t n = line.ops->read(
        line, bytes.data(), std::min(waiting - dropped, static_cast<int32_t>(bytes.size())));
    if (n == line_broken) {
      return false;
    }
    if (n == 0) {
      break;
    }
    dropped += n;
  }
  if (dropped > 0) {
    trace_note(line.trace, TraceNote::early_bytes_dropped, static_cast<uint32_t>(dropped));
  }
  return true;
}

namespace {

// Drops what arrives until the time given; every arrival restarts the quiet.
bool drop_arrivals_until(Line &line, LineClock::time_point until) {
  for (int32_t left = ms_until(until); left > 0; left = ms_until(until)) {
    const int32_t waiting = line_wait(line, left);
    if (waiting == line_broken) {
      return false;
    }
    if (waiting > 0) {
      if (!line_drop_waiting(line)) {
        return false;
      }
      line.settle.quiet_since = LineClock::now();
    }
  }
  return true;
}

// Drops what arrives until the line has been quiet long enough, or the settle's time-out ends
// the waiting (a server that sends without end); the line counts as settled either way.
bool settle_quietly(Line &line) {
  const LineClock::time_point give_up = deadline_in(line.settle.timeout_ms);
  bool open = true;
  while (open && LineClock::now() < give_up &&
         LineClock::now() < line.settle.quiet_since + line.settle.quiet) {
    open =
        drop_arrivals_until(line, std::min(give_up, line.settle.quiet_since + line.settle.quiet));
  }
  line.settle.quiet = {};
  return open;
}

} // namespace

LineClock::time_point line_settle_before_write(Line &line, LineClock::duration frame_time) {
  const LineClock::time_point now = LineClock::now();
  if (line.settle.quiet == LineClock::duration::zero() || !line_is_open(line)) {
    return now;
  }
  // A line that is passing something on now may go on doing so: it is waited out before the
  // frame goes. Otherwise the frame may travel while the quiet is kept, when no answer can come
  // before the quiet ends: nine tenths of the frame's line time, for a device whose clock runs a
  // little fast takes the frame in a little sooner.
  const bool busy = line.ops->bytes_waiting(line) > 0;
  const LineClock::time_point no_answer_before = now + frame_time * 9 / 10;
  if (!busy && no_answer_before >= line.settle.quiet_since + line.settle.quiet) {
    return no_answer_before;
  }
  if (busy) {
    line.settle.quiet_since = now; // when it came is not known: as late as can be
  }
  settle_quietly(line);
  return LineClock::now();
}

bool line_settle_after_write(Line &line, LineClock::time_point until) {
  if (line.settle.quiet == LineClock::duration::zero()) {
    return line_is_open(line);
  }
  return drop_arrivals_until(line, until) && settle_quietly(line);
}

int32_t line_write(Line &line, const uint8_t *bytes, int32_t count) {
  if (!line_is_open(line)) {
    return line_broken;
  }
  if (!line.written) {
    line.written = true;
    if (line.drop_before_first_write && !line_drop_waiting(line)) {
      return line_broken;
    }
  }
  if (count <= 0) {
    return 0;
  }
  int32_t sent = 0;
  const int32_t result = line.ops->write(line, bytes, count, sent);
  trace_bytes(line.trace, TraceDirection::written, bytes, sent);
  return result;
}

int32_t line_bytes_waiting(Line &line) {
  return line_is_open(line) ? line.ops->bytes_waiting(line) : line_broken;
}

int32_t line_wait(Line &line, int32_t timeout_ms) {
  return line_is_open(line) ? line.ops->wait(line, timeout_ms) : line_broken;
}

int32_t line_read(Line &line, uint8_t *buffer, int32_t count) {
  if (!line_is_open(line)) {
    return line_broken;
  }
  if (count <= 0) {
    return 0;
  }
  const int32_t got = line.ops->read(line, buffer, count);
  trace_bytes(line.trace, TraceDirection::read, buffer, got);
  return got;
}

bool line_pause(Line &line, int32_t timeout_ms) {
  return line_is_open(line) && line.ops->pause(line, timeout_ms);
}

void line_close(Line &line) {
  if (line_is_open(line)) {
    line.ops->close(line);
    line.ops = nullptr;
    line.state = nullptr;
  }
}

LineClock::time_point write_deadline(int32_t count) {
  using namespace line_timeout;
  return LineClock::now() +
         std::chrono::milliseconds(write_per_byte_ms * static_cast<int64_t>(count) +
                                   write_constant_ms);
}

LineClock::time_point read_deadline(int32_t count) {
  using namespace line_timeout;
  return LineClock::now() + std::chrono::milliseconds(
                                read_per_byte_ms * static_cast<int64_t>(count) + read_constant_ms);
}

int32_t read_wait_ms(LineClock::time_point deadline, int32_t got) {
  const int32_t left = ms_until(deadline);
  return got > 0 ? std::min(left, line_timeout::read_interval_ms) : left;
}

LineClock::duration line_time(const LineSettings &s, int32_t count) {
  // In half bits, for one and a half stop bits.
  const int64_t stop_halves = s.stop_bits == StopBits::one              ? 2
                              : s.stop_bits == StopBits::one_and_a_half ? 3
                                                                        : 4;
  const int64_t halves = 2 * (1 + s.data_bits + (s.parity == Parity::none ? 0 : 1)) + stop_halves;
  return LineClock::duration(static_cast<int64_t>(count) * halves * 1000000 / (2 * s.baud));
}

int32_t wait_by_looking(Line &line, int32_t timeout_ms, int32_t (*look)(Line &),
                        bool (*wait_more)(Line &, int32_t)) {
  const auto deadline = deadline_in(timeout_ms);
  for (;;) {
    const int32_t waiting = look(line);
    if (waiting != 0) {
      return waiting;
    }
    const int32_t left = ms_until(deadline);
    if (left == 0) {
      return 0;
    }
    if (!wait_more(line, left)) {
      return line_broken;
    }
  }
}

int32_t read_by_taking(Line &line, uint8_t *buffer, int32_t count,
                       int32_t (*take)(Line &, uint8_t *, int32_t),
                       int32_t (*wait_more)(Line &, int32_t)) {
  const auto deadline = read_deadline(count);
  int32_t got = 0;
  while (got < count) {
    // Bytes taken before the line failed are given; the failure is the next operation's.
    const int32_t n = take(line, buffer + got, count - got);
    if (n == line_broken) {
      return got > 0 ? got : line_broken;
    }
    got += n;
    const int32_t left = read_wait_ms(deadline, got);
    if (got == count || left == 0) {
      break;
    }
    const int32_t more = wait_more(line, left);
    if (more == line_broken) {
      return got > 0 ? got : line_broken;
    }
    if (more == 0) {
      break;
    }
  }
  return got;
}
