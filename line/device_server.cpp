#include "line/device_server.h"

#include <algorithm>
#include <chrono>

#include "core/text.h"
#include "line/open_files.h"
#include "line/rfc2217_line.h"
#include "line/serial_port.h"
#include "line/tcp_line.h"
#include "line/tcp_socket.h"
#include "line/telnet.h"

namespace {

using std::chrono::milliseconds;

// A device server passes the device's bytes on in blocks; ser2net's take up to 67 ms at 9600
// baud, and others wait for a pause of their own first.
constexpr milliseconds device_server_hold_back{100};

// Whether the bytes hold a Telnet negotiation (IAC and WILL, WONT, DO, DONT or SB): a Telnet
// server, whose 0xFF bytes would not pass unchanged on a raw connection.
bool negotiates_telnet(const uint8_t *bytes, int32_t count) {
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (bytes[i] == telnet::iac && bytes[i + 1] >= telnet::sb && bytes[i + 1] != telnet::iac) {
      return true;
    }
  }
  return false;
}

// What a server sends as a connection is set up (a greeting, what it read from the device before
// the purge, an earlier exchange's late reply) arrives within a round trip or two and the time
// the server holds device bytes back: ser2net waits for two characters' time, up to 20 ms
// (chardelay-max), before it passes on what it read, so bytes read before the purge come after
// its confirmation. The set-up ends when the line has been quiet this long, with room for a
// server that is slow to be scheduled.
milliseconds setup_quiet(LineClock::duration round_trip) {
  return std::chrono::duration_cast<milliseconds>(2 * round_trip) + milliseconds(30);
}

constexpr milliseconds purge_quiet{30};

// A raw connection: what the server sends as it accepts is dropped; the failure of a connection
// that breaks meanwhile keeps what the server said (the TCP line keeps its words). The quiet is the
// connect's own round trip's, not one the user stated: a server far beyond a tunnel that turns the
// connection away says so during the first exchange, which then counts as turned away (the
// connection keeps what the server said), and a greeting that late costs that exchange a
// repetition.
Line set_up_raw(Line line, LineClock::duration connect_round_trip, int32_t timeout_ms) {
  const auto quiet = setup_quiet(connect_round_trip);
  const auto deadline = deadline_in(timeout_ms);
  for (;;) {
    const int32_t waiting = line_bytes_waiting(line);
    uint8_t bytes[512];
    const int32_t n =
        waiting <= 0 ? waiting : line_read(line, bytes, std::min<int32_t>(waiting, sizeof bytes));
    if (n == line_broken) {
      return failed_line(line.failure);
    }
    if (negotiates_telnet(bytes, n)) {
      LineFailure f{};
      f.kind = LineFailureKind::telnet_on_raw_port;
      return failed_line(f);
    }
    const int32_t left = std::min(ms_until(deadline), static_cast<int32_t>(quiet.count()));
    if (left == 0 || (n == 0 && line_wait(line, left) == 0)) {
      break;
    }
  }
  return line;
}

// A failure while the connection was set up, as the server meant it: a server that ends the
// connection may have said why first, however the end showed (its close, a reset, our next bytes
// refused), and ser2net says that another client holds its device.
LineFailure as_server_meant(LineFailure f) {
  const bool ended = f.kind == LineFailureKind::server_closed ||
                     f.kind == LineFailureKind::connection_broken ||
                     f.kind == LineFailureKind::server_takes_nothing;
  const bool broke = ended || f.kind == LineFailureKind::not_telnet ||
                     f.kind == LineFailureKind::subnegotiation_too_long;
  if (!broke) {
    return f;
  }
  if (server_says_busy(f.server_text)) {
    f.kind = LineFailureKind::server_busy;
  } else if (f.kind == LineFailureKind::server_closed || (ended && !f.server_text.empty())) {
    f.kind = LineFailureKind::closed_before_exchange;
  }
  return f;
}

// One connection and its set-up, by the port's deadline; round_trip gets the connection's, once
// it is made.
Line connect_and_set_up(const NetAddress &address, const LineSettings &settings, int32_t timeout_ms,
                        LineClock::time_point deadline, int32_t round_trip_ms,
                        LineClock::duration &round_trip) {
  Line stream = open_tcp_line(address, ms_until(deadline));
  if (!line_is_open(stream)) {
    return stream;
  }
  stream.hold_back = device_server_hold_back;
  const LineClock::duration connect_round_trip = stream.latency;
  stream.latency = std::max<LineClock::duration>(stream.latency, milliseconds(round_trip_ms));
  round_trip = std::max(round_trip, stream.latency);
  Line line = address.scheme == NetScheme::rfc2217
                  ? open_rfc2217_line(std::move(stream), settings, ms_until(deadline))
                  : set_up_raw(std::move(stream), connect_round_trip, ms_until(deadline));
  if (line_is_open(line) && address.scheme == NetScheme::rfc2217) {
    // The purge is confirmed; what the server still passes on came before it, and comes as soon
    // after the confirmation as the confirmation came after it was sent: ser2net's 20 ms and
    // room for a server that is slow to be scheduled, not a round trip more. The first exchange
    // keeps the quiet, while its frame travels where the frame is long enough.
    line.settle.quiet = purge_quiet;
    line.settle.quiet_since = LineClock::now();
    line.settle.timeout_ms = timeout_ms;
  }
  return line_is_open(line) ? std::move(line) : failed_line(as_server_meant(line.failure));
}

bool turned_away(const LineFailure &f) {
  return f.kind == LineFailureKind::server_busy ||
         f.kind == LineFailureKind::closed_before_exchange;
}

constexpr milliseconds asked_again_after{50};

} // namespace

Line open_device_server_line(const NetAddress &address, const LineSettings &settings,
                             int32_t timeout_ms, int32_t round_trip_ms) {
  const auto started = LineClock::now();
  const auto deadline = tcp_port_deadline(address, timeout_ms);
  LineClock::duration round_trip = milliseconds(round_trip_ms);
  // A server that turned the connection away took a round trip of the whole path to say so,
  // where the connect may have ended at a relay near by.
  const auto try_once = [&] {
    const auto tried = LineClock::now();
    Line l = connect_and_set_up(address, settings, timeout_ms, deadline, round_trip_ms, round_trip);
    if (!line_is_open(l) && turned_away(l.failure)) {
      round_trip = std::max(round_trip, LineClock::now() - tried);
    }
    return l;
  };
  Line line = try_once();
  // A server is asked again for as long as the last client's close can take to reach it: on a
  // far path (a relay, a tunnel) that is the path's round trip more. Each new try has its pause
  // and as long again at the least, so that a try cut short by the bound does not replace what
  // the server said with a time-out of its own.
  const int32_t try_ms = 2 * static_cast<int32_t>(asked_again_after.count());
  const auto asking = [&] {
    return ms_until(started + milliseconds(busy_asked_for_ms) + round_trip) > try_ms &&
           ms_until(deadline) > try_ms;
  };
  while (!line_is_open(line) && turned_away(line.failure) && asking()) {
    line_sleep(static_cast<int32_t>(asked_again_after.count()));
    line = try_once();
  }
  if (!line_is_open(line)) {
    // Whatever the set-up's last step had left, the port had the whole bound.
    LineFailure f = line.failure;
    f.timeout_ms = timeout_ms;
    f.limit = f.kind == LineFailureKind::no_descriptor ? open_files_limit() : f.limit;
    return failed_line(f);
  }
  // What came after the set-up but before the exchange's first byte cannot be its answer: a
  // device server may pass on what it read from the device before the purge (ser2net does).
  line.drop_before_first_write = true;
  // A raw connection has nothing that answers before the device does: its connect may have ended
  // at a tunnel near by, and unless the user stated the round trip it is still to be learnt.
  line.round_trip_unknown = address.scheme == NetScheme::raw && round_trip_ms == 0;
  return line;
}

Line open_any_line(const std::string &port, const LineSettings &settings, int32_t timeout_ms,
                   int32_t round_trip_ms) {
  if (!looks_like_net_port(port)) {
    return open_serial_line(port, settings);
  }
  const NetAddressParse parsed = parse_net_port(port);
  if (!parsed.address) {
    LineFailure f{};
    f.kind = LineFailureKind::bad_address;
    f.address_problem = parsed.problem;
    f.address_part = parsed.part;
    return failed_line(f);
  }
  return open_device_server_line(*parsed.address, settings, timeout_ms, round_trip_ms);
}

namespace {

// "net:HOST:PORT", put together piece by piece: GCC 12 warns wrongly of an overlap for a literal
// before a temporary string.
std::string net_identity(const std::string &host, uint16_t port) {
  std::string identity = "net:";
  identity += host;
  identity += ':';
  identity += std::to_string(port);
  return identity;
}

} // namespace

std::vector<std::string> any_port_identities(const std::string &port, int32_t timeout_ms) {
  if (!looks_like_net_port(port)) {
    return {port_identity(port)};
  }
  const NetAddressParse parsed = parse_net_port(port);
  if (!parsed.address) {
    return {net_identity(port, 0)};
  }
  std::vector<std::string> identities;
  for (const std::string &host : tcp_numeric_hosts(*parsed.address, timeout_ms)) {
    identities.push_back(net_identity(host, parsed.address->port));
  }
  if (identities.empty()) {
    identities.push_back(net_identity(text_lower(parsed.address->host), parsed.address->port));
  }
  return identities;
}

std::vector<std::vector<std::string>> any_ports_identities(const std::vector<std::string> &ports,
                                                           int32_t timeout_ms) {
  for (const std::string &port : ports) {
    const NetAddressParse parsed =
        looks_like_net_port(port) ? parse_net_port(port) : NetAddressParse{};
    if (parsed.address) {
      tcp_look_up_ahead(*parsed.address, timeout_ms);
    }
  }
  std::vector<std::vector<std::string>> identities;
  for (const std::string &port : ports) {
    identities.push_back(any_port_identities(port, timeout_ms));
  }
  return identities;
}

bool same_port(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  for (const std::string &x : a) {
    if (std::find(b.begin(), b.end(), x) != b.end()) {
      return true;
    }
  }
  return false;
}
