#include "line/rfc2217_line.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>

#include "line/line_loops.h"
#include "line/telnet.h"

namespace {

using std::chrono::milliseconds;

constexpr int32_t dropped_text_limit = 80;

struct FilterState {
  Line stream;
  TelnetSession telnet;
  // Bytes from the server not yet decoded, and data bytes decoded but not yet read: each
  // bounded, so that a server that sends without end fills them and then waits in the stream.
  std::array<uint8_t, 4096> in;
  int32_t in_at, in_count;
  std::array<uint8_t, 4096> data;
  int32_t data_at, data_count;
  // Until the purge is confirmed, data bytes are an earlier exchange's or the server's own
  // greeting: they are dropped, the first of them kept as the server's words.
  bool dropping;
  std::string dropped;
  uint8_t noted_line_errors; // the line errors already noted in the trace
  int32_t received;          // bytes taken from the stream, counted for the set-up's waits
};

FilterState &state(Line &line) { return *static_cast<FilterState *>(line.state); }

bool failed(const Line &line) { return line.failure.kind != LineFailureKind::none; }

void keep_dropped(FilterState &s, const uint8_t *bytes, int32_t count) {
  for (int32_t i = 0; i < count && static_cast<int32_t>(s.dropped.size()) < dropped_text_limit;
       ++i) {
    s.dropped += bytes[i] >= 0x20 && bytes[i] != 0x7F ? static_cast<char>(bytes[i]) : ' ';
  }
}

bool send_all(Line &line, const uint8_t *bytes, int32_t count) {
  if (count > 0 && line_write(state(line).stream, bytes, count) != count) {
    fail_line(line, LineFailureKind::server_takes_nothing);
    return false;
  }
  return true;
}

// A line error the server reported is counted on the line and noted in the trace, once for each
// kind.
void note_line_errors(Line &line) {
  FilterState &s = state(line);
  line.errors_reported = s.telnet.linestate_error_count;
  const uint8_t errors = telnet_line_errors(s.telnet.linestate_errors_seen);
  const uint8_t fresh = static_cast<uint8_t>(errors & ~s.noted_line_errors);
  if (fresh != 0) {
    s.noted_line_errors |= fresh;
    trace_note(line.trace, TraceNote::line_errors_reported, fresh);
  }
}

void fail_protocol(Line &line) {
  LineFailure f{};
  f.kind = state(line).telnet.sb_overflow ? LineFailureKind::subnegotiation_too_long
                                          : LineFailureKind::not_telnet;
  f.limit = telnet_sb_capacity;
  fail_line(line, f);
}

// Decodes what has been received into the data buffer as far as it has room; replies to the
// negotiation go back to the server once what has come is decoded (so that the words of a
// server that sends them and closes are read before a reply could make it reset the
// connection). False when the stream is not Telnet as it must be, or the replies do not go out.
bool decode(Line &line) {
  FilterState &s = state(line);
  if (s.data_at == s.data_count) {
    s.data_at = s.data_count = 0;
  }
  TelnetOut replies{};
  bool valid = true;
  while (s.in_at < s.in_count && valid) {
    const int32_t room = static_cast<int32_t>(s.data.size()) - s.data_count;
    if (room == 0) {
      break;
    }
    // While dropping, one byte at a time: the data after the purge's confirmation is kept.
    const int32_t take = s.dropping ? 1 : s.in_count - s.in_at;
    uint8_t *to = s.data.data() + s.data_count;
    const TelnetDecodeResult r =
        telnet_decode(s.telnet, s.in.data() + s.in_at, take, to, room, replies);
    s.in_at += r.consumed;
    if (s.dropping) {
      keep_dropped(s, to, r.data);
      s.dropping = !s.telnet.settings[static_cast<size_t>(LineSetting::purge)].answered;
    } else {
      s.data_count += r.data;
    }
    if (s.telnet.protocol_errors > 0) {
      fail_protocol(line);
      valid = false;
    } else if (r.consumed < take && r.data < room) {
      // The replies are full: out with them, and on.
      valid = send_all(line, replies.bytes.data(), replies.count);
      replies.count = 0;
    }
  }
  note_line_errors(line);
  return valid && send_all(line, replies.bytes.data(), replies.count);
}

// Takes in what the stream holds, as far as the buffers have room, and decodes it. Gives the data
// bytes waiting to be read, or line_broken once none are left of a failed line.
int32_t pump(Line &line) {
  FilterState &s = state(line);
  // One read from the stream a call, so that a server that sends without end, bytes that decode
  // to no data among them, cannot hold a caller past its deadline.
  bool read_once = false;
  while (!failed(line) && decode(line)) {
    if (s.in_at == s.in_count) {
      s.in_at = s.in_count = 0;
    }
    const int32_t room = static_cast<int32_t>(s.in.size()) - s.in_count;
    if (read_once || room == 0 || s.data_count == static_cast<int32_t>(s.data.size())) {
      return s.data_count - s.data_at;
    }
    read_once = true;
    const int32_t waiting = line_bytes_waiting(s.stream);
    const int32_t n = waiting <= 0
                          ? waiting
                          : line_read(s.stream, s.in.data() + s.in_count, std::min(waiting, room));
    if (n == 0) {
      return s.data_count - s.data_at;
    }
    if (n < 0) {
      fail_line(line, s.stream.failure);
    } else {
      s.in_count += n;
      s.received += n;
    }
  }
  // The data that came before the failure is read first.
  return s.data_count > s.data_at ? s.data_count - s.data_at : line_broken;
}

bool buffers_full(const FilterState &s) {
  return s.data_count == static_cast<int32_t>(s.data.size()) ||
         s.in_count == static_cast<int32_t>(s.in.size());
}

// Waits up to timeout_ms for the server to send anything and takes it in; false when the
// connection failed. With the buffers full the stream is only given time: waiting on it would
// spin.
bool wait_and_pump(Line &line, int32_t timeout_ms) {
  FilterState &s = state(line);
  const int32_t waited = buffers_full(s) ? (line_pause(s.stream, std::min(timeout_ms, 10)) ? 0 : -1)
                                         : line_wait(s.stream, timeout_ms);
  if (waited == line_broken) {
    fail_line(line, s.stream.failure);
    return false;
  }
  return pump(line) != line_broken;
}

int32_t filter_write(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent) {
  sent = 0;
  if (failed(line)) {
    return line_broken;
  }
  FilterState &s = state(line);
  while (sent < count) {
    // Each 0xFF goes out doubled, so that it is data, not a command.
    std::array<uint8_t, 512> chunk;
    int32_t size = 0;
    const int32_t taken = telnet_escape(bytes + sent, count - sent, chunk.data(),
                                        static_cast<int32_t>(chunk.size()), size);
    const int32_t n = line_write(s.stream, chunk.data(), size);
    if (n == line_broken) {
      fail_line(line, s.stream.failure);
      return line_broken;
    }
    if (n < size) {
      break; // the server stopped taking bytes: what went out of this chunk is not counted
    }
    sent += taken;
  }
  return sent;
}

int32_t filter_bytes_waiting(Line &line) { return pump(line); }

int32_t filter_wait(Line &line, int32_t timeout_ms) {
  return wait_by_looking(line, timeout_ms, pump, wait_and_pump);
}

int32_t take_decoded(Line &line, uint8_t *buffer, int32_t count) {
  const int32_t waiting = pump(line);
  if (waiting == line_broken) {
    return line_broken;
  }
  FilterState &s = state(line);
  const int32_t n = std::min(waiting, count);
  std::memcpy(buffer, s.data.data() + s.data_at, static_cast<size_t>(n));
  s.data_at += n;
  return n;
}

int32_t wait_on_stream(Line &line, int32_t timeout_ms) {
  const int32_t more = line_wait(state(line).stream, timeout_ms);
  if (more == line_broken) {
    fail_line(line, state(line).stream.failure);
  }
  return more;
}

int32_t filter_read(Line &line, uint8_t *buffer, int32_t count) {
  return read_by_taking(line, buffer, count, take_decoded, wait_on_stream);
}

bool filter_pause(Line &line, int32_t timeout_ms) {
  // What arrives meanwhile is taken in, not read: a closed connection ends the pause at once.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    if (!wait_and_pump(line, left)) {
      return false;
    }
  }
  return pump(line) != line_broken;
}

void filter_close(Line &line) { delete static_cast<FilterState *>(line.state); }

constexpr LineOps filter_ops{filter_write, filter_bytes_waiting, filter_wait,
                             filter_read,  filter_pause,         filter_close};

// The set-up ended: the line as it stands, or the reason it did not open.
Line refuse(Line &line, const LineFailure &failure) {
  Line refused = failed_line(failure);
  line_close(line);
  return refused;
}

Line refuse(Line &line, LineFailureKind kind, int32_t timeout_ms = 0) {
  LineFailure f{};
  f.kind = kind;
  f.timeout_ms = timeout_ms;
  return refuse(line, f);
}

// The stream failed while the line was set up: what the server said meanwhile may say why.
Line refuse_failed(Line &line) {
  LineFailure f = line.failure;
  const std::string &said = state(line).dropped;
  const size_t end = said.find_last_not_of(' ');
  f.server_text = end == std::string::npos ? std::string() : said.substr(0, end + 1);
  return refuse(line, f);
}

// Waits, taking in and answering what comes, until done says the set-up has got as far as it
// waits for or the time is up; false when the connection failed meanwhile.
// A server may hold the rest of its answers until the first are acknowledged (ser2net sends its
// confirmations in two segments, Nagle's algorithm holding the second), and an acknowledgement
// alone waits for the delayed-acknowledgement timer: 40 ms on Linux, 200 ms on Windows, whose
// way to shorten it Wine does not offer. With acknowledge set, each batch is answered with a NOP,
// which carries the acknowledgement at once: the last one too, since the server may hold back
// what it read from the device for it as well.
bool wait_for_setup(Line &line, int32_t timeout_ms, bool (*done)(const TelnetSession &),
                    bool acknowledge) {
  const auto deadline = deadline_in(timeout_ms);
  if (pump(line) == line_broken) {
    return false;
  }
  static constexpr uint8_t nop[] = {telnet::iac, telnet::nop};
  for (int32_t left = ms_until(deadline); !done(state(line).telnet) && left > 0;
       left = ms_until(deadline)) {
    const int32_t received = state(line).received;
    if (!wait_and_pump(line, left)) {
      return false;
    }
    if (acknowledge && state(line).received != received && !send_all(line, nop, sizeof nop)) {
      return false;
    }
  }
  return true;
}

bool negotiation_over(const TelnetSession &s) {
  return telnet_negotiation_settled(s) || telnet_needed_option_refused(s);
}

bool confirmations_over(const TelnetSession &s) {
  const ComCheck check = telnet_check_confirmations(s);
  return check.outstanding == 0 || check.different > 0;
}

// The first setting in that state, with what was asked and what came back.
LineFailure setting_failure(const TelnetSession &s, ComConfirmation wanted, LineFailureKind kind,
                            int32_t timeout_ms) {
  const ComCheck check = telnet_check_confirmations(s);
  LineFailure f{};
  f.kind = kind;
  f.timeout_ms = timeout_ms;
  for (int32_t i = 0; i < line_setting_count; ++i) {
    // A setting that a server may leave unanswered is not what holds the line up.
    const bool may_wait = kind == LineFailureKind::setting_unconfirmed &&
                          telnet_may_stay_unanswered(s, static_cast<LineSetting>(i));
    if (check.settings[static_cast<size_t>(i)].state == wanted && !may_wait) {
      const ComSettingRecord &r = s.settings[static_cast<size_t>(i)];
      f.setting = static_cast<LineSetting>(i);
      f.asked = r.wanted;
      f.got = r.reported;
      break;
    }
  }
  return f;
}

// How long a new connection is given to say something before the negotiation begins.
int32_t greeting_wait_ms(const Line &line, int32_t timeout_ms) {
  const auto wait = std::chrono::duration_cast<milliseconds>(2 * line.latency) + milliseconds(20);
  return static_cast<int32_t>(std::min<int64_t>(wait.count(), timeout_ms));
}

Line set_up(Line &line, const LineSettings &settings, int32_t timeout_ms) {
  FilterState &s = state(line);
  // One bound for the whole set-up, however many steps it takes.
  const LineClock::time_point deadline = deadline_in(timeout_ms);
  // A server that turns the connection away (ser2net: "Port already in use") says so and
  // closes at once; our bytes would make it reset the connection, and with that its words would
  // be lost. A server that negotiates speaks first as well, so this costs nothing there.
  const int32_t greeting = line_wait(s.stream, greeting_wait_ms(line, ms_until(deadline)));
  if (greeting == line_broken) {
    fail_line(line, s.stream.failure);
  }
  if (greeting == line_broken || (greeting > 0 && pump(line) == line_broken)) {
    return refuse_failed(line);
  }
  TelnetOut out{};
  telnet_start(s.telnet, out);
  const LineClock::time_point asked = LineClock::now();
  if (!send_all(line, out.bytes.data(), out.count) ||
      !wait_for_setup(line, ms_until(deadline), negotiation_over, false)) {
    return refuse_failed(line);
  }
  // The connect may have ended at a tunnel or relay near by; the answers to the negotiation come
  // from the server itself, a round trip of the whole path, and so do the confirmations of the
  // settings. Each is a round trip at the least, and either may be more: a server that is slow
  // to begin answering a new client (pyserial's example takes it only once the last one's reader
  // has ended), or one that holds confirmations back. The smaller of the two is the path's, so
  // that a slow beginning costs its time once and not in every wait that follows.
  const LineClock::duration negotiation_round_trip = LineClock::now() - asked;
  if (telnet_binary_refused(s.telnet)) {
    return refuse(line, LineFailureKind::binary_refused);
  }
  if (telnet_com_port_refused(s.telnet)) {
    return refuse(line, LineFailureKind::com_port_refused);
  }
  if (!telnet_negotiation_settled(s.telnet)) {
    return refuse(line,
                  s.dropped.empty() ? LineFailureKind::no_negotiation
                                    : LineFailureKind::not_telnet_server,
                  timeout_ms);
  }
  // The settings go out together and are confirmed in one wait. What has come meanwhile is taken
  // in first: a server that has said why it gives up and gone would refuse them, and its words
  // would be left unread.
  if (pump(line) == line_broken) {
    return refuse_failed(line);
  }
  out.count = 0;
  telnet_com_port_setup(s.telnet, settings, out);
  const LineClock::time_point settings_asked = LineClock::now();
  if (!send_all(line, out.bytes.data(), out.count) ||
      !wait_for_setup(line, ms_until(deadline), confirmations_over, true)) {
    return refuse_failed(line);
  }
  const LineClock::duration settings_round_trip = LineClock::now() - settings_asked;
  line.latency = std::max(line.latency, std::min(negotiation_round_trip, settings_round_trip));
  line_allow_jitter(line, negotiation_round_trip > settings_round_trip
                              ? negotiation_round_trip - settings_round_trip
                              : settings_round_trip - negotiation_round_trip);
  const ComCheck check = telnet_check_confirmations(s.telnet);
  if (check.different > 0) {
    return refuse(line, setting_failure(s.telnet, ComConfirmation::different,
                                        LineFailureKind::setting_different, timeout_ms));
  }
  if (check.outstanding > 0) {
    return refuse(line, setting_failure(s.telnet, ComConfirmation::outstanding,
                                        LineFailureKind::setting_unconfirmed, timeout_ms));
  }
  return std::move(line);
}

} // namespace

Line open_rfc2217_line(Line stream, const LineSettings &settings, int32_t timeout_ms) {
  if (!line_is_open(stream)) {
    return stream;
  }
  Line line;
  line.latency = stream.latency;
  line.hold_back = stream.hold_back;
  line.ops = &filter_ops;
  auto *s = new FilterState{};
  s->stream = std::move(stream);
  telnet_init(s->telnet);
  s->dropping = true;
  line.state = s;
  return set_up(line, settings, timeout_ms);
}
