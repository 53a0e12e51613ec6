#include "line/tcp_line.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/text.h"
#include "line/line_loops.h"
#include "line/tcp_socket.h"

namespace {

struct TcpState {
  TcpSocket socket;
  // What has arrived and is not yet read: bounded, so that a server that sends without end fills
  // it and then waits in its socket.
  std::array<uint8_t, 4096> in;
  int32_t at, count;
  // The end of the connection, once the bytes that came before it have been taken in.
  LineFailureKind ending;
  // The connection's first bytes as printable text, while every byte was text: a server's words.
  std::string said;
  bool only_text;
};

TcpState &state(Line &line) { return *static_cast<TcpState *>(line.state); }

constexpr size_t said_limit = 80;

void note_said(TcpState &s, const uint8_t *bytes, int32_t count) {
  for (int32_t i = 0; i < count && s.only_text && s.said.size() < said_limit; ++i) {
    const uint8_t b = bytes[i];
    s.only_text = (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == '\t';
    s.said += b >= 0x20 ? static_cast<char>(b) : ' ';
  }
}

int32_t broken(Line &line, LineFailureKind kind) {
  const TcpState &s = state(line);
  const size_t begin = s.said.find_first_not_of(' ');
  if (s.only_text && begin != std::string::npos &&
      (kind == LineFailureKind::server_closed || kind == LineFailureKind::connection_broken)) {
    LineFailure f{};
    f.kind = kind;
    f.server_text = s.said.substr(begin, s.said.find_last_not_of(' ') + 1 - begin);
    f.kind = server_says_busy(f.server_text) ? LineFailureKind::server_busy : kind;
    fail_line(line, f);
  }
  fail_line(line, kind);
  return line_broken;
}

// Takes in what the server has sent so far, as far as the buffer has room. Gives the bytes
// waiting to be read, or line_broken.
int32_t take_in(Line &line) {
  if (line.failure.kind != LineFailureKind::none) {
    return line_broken;
  }
  TcpState &s = state(line);
  if (s.ending != LineFailureKind::none) {
    return s.at < s.count ? s.count - s.at : broken(line, s.ending);
  }
  if (s.at > 0) {
    std::memmove(s.in.data(), s.in.data() + s.at, static_cast<size_t>(s.count - s.at));
    s.count -= s.at;
    s.at = 0;
  }
  while (s.count < static_cast<int32_t>(s.in.size())) {
    const int32_t n =
        tcp_receive(s.socket, s.in.data() + s.count, static_cast<int32_t>(s.in.size()) - s.count);
    if (n == 0) {
      break;
    }
    if (n < 0) {
      // The bytes that came before the end are given first (a server's words before it closes
      // tell why), the end once they are read: those taken in now and those taken in before.
      s.ending =
          n == tcp_closed ? LineFailureKind::server_closed : LineFailureKind::connection_broken;
      return s.count > s.at ? s.count - s.at : broken(line, s.ending);
    }
    note_said(s, s.in.data() + s.count, n);
    s.count += n;
  }
  return s.count - s.at;
}

bool full(const TcpState &s) { return s.count - s.at == static_cast<int32_t>(s.in.size()); }

// Waits up to timeout_ms for the server to send anything and takes it in; false when the
// connection failed. With the buffer full it only lets the time pass: the socket would be
// readable at once, and the wait would spin.
bool wait_and_take_in(Line &line, int32_t timeout_ms) {
  if (full(state(line))) {
    line_sleep(std::min(timeout_ms, 10));
    return take_in(line) != line_broken;
  }
  if (tcp_wait_readable(state(line).socket, timeout_ms) == line_broken) {
    broken(line, LineFailureKind::connection_broken);
    return false;
  }
  return take_in(line) != line_broken;
}

int32_t tcp_write(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent) {
  sent = 0;
  if (line.failure.kind != LineFailureKind::none) {
    return line_broken;
  }
  const int32_t n = tcp_send(state(line).socket, bytes, count, ms_until(write_deadline(count)));
  if (n == line_broken) {
    return broken(line, LineFailureKind::connection_broken);
  }
  sent = n;
  return n;
}

int32_t tcp_bytes_waiting(Line &line) { return take_in(line); }

int32_t tcp_wait(Line &line, int32_t timeout_ms) {
  return wait_by_looking(line, timeout_ms, take_in, wait_and_take_in);
}

int32_t take_buffered(Line &line, uint8_t *buffer, int32_t count) {
  const int32_t waiting = take_in(line);
  if (waiting == line_broken) {
    return line_broken;
  }
  TcpState &s = state(line);
  const int32_t n = std::min(waiting, count);
  std::memcpy(buffer, s.in.data() + s.at, static_cast<size_t>(n));
  s.at += n;
  return n;
}

int32_t wait_readable(Line &line, int32_t timeout_ms) {
  const int32_t ready = tcp_wait_readable(state(line).socket, timeout_ms);
  return ready == line_broken ? broken(line, LineFailureKind::connection_broken) : ready;
}

int32_t tcp_read(Line &line, uint8_t *buffer, int32_t count) {
  return read_by_taking(line, buffer, count, take_buffered, wait_readable);
}

bool tcp_pause(Line &line, int32_t timeout_ms) {
  // What arrives meanwhile is taken in, not read: a closed connection ends the pause at once.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    if (!wait_and_take_in(line, left)) {
      return false;
    }
  }
  return take_in(line) != line_broken;
}

void tcp_close_line(Line &line) {
  auto *s = static_cast<TcpState *>(line.state);
  tcp_close(s->socket);
  delete s;
}

constexpr LineOps tcp_ops{tcp_write, tcp_bytes_waiting, tcp_wait,
                          tcp_read,  tcp_pause,         tcp_close_line};

LineFailureKind kind_of(TcpConnectFailure failure) {
  switch (failure) {
  case TcpConnectFailure::no_network:
    return LineFailureKind::no_network;
  case TcpConnectFailure::no_such_host:
    return LineFailureKind::no_such_host;
  case TcpConnectFailure::lookup_timed_out:
    return LineFailureKind::lookup_timed_out;
  case TcpConnectFailure::refused:
    return LineFailureKind::connection_refused;
  case TcpConnectFailure::timed_out:
    return LineFailureKind::connect_timed_out;
  case TcpConnectFailure::no_descriptor:
    return LineFailureKind::no_descriptor;
  case TcpConnectFailure::other:
  case TcpConnectFailure::none:
    break;
  }
  return LineFailureKind::connect_failed;
}

} // namespace

Line open_tcp_line(const NetAddress &address, int32_t timeout_ms) {
  const TcpConnection c = tcp_connect(address, timeout_ms);
  if (c.failure != TcpConnectFailure::none) {
    LineFailure f{};
    f.kind = kind_of(c.failure);
    const bool name_failed = c.failure == TcpConnectFailure::no_such_host ||
                             c.failure == TcpConnectFailure::lookup_timed_out;
    f.peer = name_failed ? address.host : host_and_port(address);
    f.system_code = c.code;
    f.system_reason = c.reason;
    f.timeout_ms = timeout_ms;
    return failed_line(f);
  }
  Line line;
  line.ops = &tcp_ops;
  line.state = new TcpState{c.socket, {}, 0, 0, LineFailureKind::none, {}, true};
  line.latency = c.round_trip;
  return line;
}

bool server_says_busy(const std::string &words) {
  return text_lower(words).find("in use") != std::string::npos;
}
