#include "device/net_link.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "core/text.h"
#include "device/net_socket.h"
#include "device/telnet.h"

struct NetLinkState {
  NetSocket socket;
  NetScheme scheme;
  TelnetSession telnet;
  // Bytes from the server not yet decoded, and data bytes decoded but not yet read: each
  // bounded, so that a server that sends without end fills them and then waits in its socket.
  std::array<uint8_t, 4096> in;
  int32_t in_at, in_count;
  std::array<uint8_t, 4096> data;
  int32_t data_at, data_count;
  // While the link is set up, data bytes are an earlier exchange's or the server's own
  // greeting: they are dropped, the first of them kept for a message.
  bool dropping;
  std::string dropped;
  bool closed;               // by the server
  bool sent_data;            // the exchange's first byte has been handed to the connection
  uint8_t noted_line_errors; // the line errors already noted in the trace
};

namespace {

using std::chrono::milliseconds;
using namespace link_timeout;

constexpr int32_t dropped_text_limit = 80;
// A device server passes the device's bytes on in blocks; ser2net's take up to 67 ms at 9600
// baud, and others wait for a pause of their own first.
constexpr milliseconds device_server_hold_back{100};

NetLinkState &state(SerialLink &link) { return *link.net; }

void fail(SerialLink &link, const std::string &why) {
  if (link.failure.empty()) {
    link.failure = why;
  }
}

bool failed(const SerialLink &link) { return !link.failure.empty(); }

void keep_dropped(NetLinkState &s, const uint8_t *bytes, int32_t count) {
  for (int32_t i = 0; i < count && static_cast<int32_t>(s.dropped.size()) < dropped_text_limit;
       ++i) {
    s.dropped += bytes[i] >= 0x20 && bytes[i] != 0x7F ? static_cast<char>(bytes[i]) : ' ';
  }
}

bool send_all(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (count > 0 && net_send(state(link).socket, bytes, count,
                            write_per_byte_ms * count + write_constant_ms) != count) {
    fail(link, "der Server nimmt keine Daten an");
    return false;
  }
  return true;
}

const char *const line_error_names[] = {"\xDC"
                                        "berlauf",
                                        "Parit\xE4tsfehler", "Rahmenfehler", "Break"};

// A line error the server reported is shown in the trace, once for each kind.
void note_line_errors(SerialLink &link) {
  NetLinkState &s = state(link);
  const uint8_t fresh = static_cast<uint8_t>(s.telnet.linestate_errors_seen & ~s.noted_line_errors);
  if (fresh == 0) {
    return;
  }
  s.noted_line_errors |= fresh;
  std::string text = "der Server meldet auf der Leitung:";
  for (int32_t bit = 1; bit <= 4; ++bit) {
    if ((fresh & (1u << bit)) != 0) {
      text += std::string(" ") + line_error_names[bit - 1];
    }
  }
  trace_link_note(link, text);
}

// Decodes what has been received into the data buffer as far as it has room; replies to the
// negotiation go back to the server once what has come is decoded (so that the words of a
// server that sends them and closes are read before a reply could make it reset the
// connection). False when the stream is not Telnet as it must be, or the replies do not go out.
bool decode(SerialLink &link) {
  NetLinkState &s = state(link);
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
    const uint8_t *from = s.in.data() + s.in_at;
    uint8_t *to = s.data.data() + s.data_count;
    if (s.scheme == NetScheme::raw) {
      const int32_t n = std::min(room, s.in_count - s.in_at);
      std::memcpy(to, from, static_cast<size_t>(n));
      s.in_at += n;
      s.data_count += n;
      continue;
    }
    // While dropping, one byte at a time: the data after the purge's confirmation is kept.
    const int32_t take = s.dropping ? 1 : s.in_count - s.in_at;
    const TelnetDecodeResult r = telnet_decode(s.telnet, from, take, to, room, replies);
    s.in_at += r.consumed;
    if (s.dropping) {
      keep_dropped(s, to, r.data);
      s.dropping = !s.telnet.settings[static_cast<size_t>(ComSetting::purge)].answered;
    } else {
      s.data_count += r.data;
    }
    if (s.telnet.protocol_errors > 0) {
      fail(link, s.telnet.sb_overflow
                     ? "der Server sendet eine Telnet-Unterverhandlung von mehr als " +
                           std::to_string(telnet_sb_capacity) + " Bytes"
                     : std::string("der Server sendet kein g\xFCltiges Telnet"));
      valid = false;
    } else if (r.consumed < take && r.data < room) {
      // The replies are full: out with them, and on.
      valid = send_all(link, replies.bytes.data(), replies.count);
      replies.count = 0;
    }
  }
  note_line_errors(link);
  return valid && send_all(link, replies.bytes.data(), replies.count);
}

// Takes in what the server has sent so far, as far as the buffers have room. Gives the data
// bytes waiting to be read, or link_failed.
int32_t pump(SerialLink &link) {
  NetLinkState &s = state(link);
  while (!failed(link)) {
    if (!decode(link)) {
      break;
    }
    if (s.in_at == s.in_count) {
      s.in_at = s.in_count = 0;
    }
    const int32_t room = static_cast<int32_t>(s.in.size()) - s.in_count;
    if (room == 0 || s.data_count == static_cast<int32_t>(s.data.size())) {
      return s.data_count - s.data_at;
    }
    const int32_t n = net_receive(s.socket, s.in.data() + s.in_count, room);
    if (n == 0) {
      return s.data_count - s.data_at;
    }
    if (n == net_closed) {
      s.closed = true;
      fail(link, "der Server hat die Verbindung geschlossen");
    } else if (n < 0) {
      fail(link, "die Verbindung zum Server ist gest\xF6rt");
    } else {
      s.in_count += n;
    }
  }
  return link_failed;
}

bool buffers_full(const NetLinkState &s) {
  return s.data_count == static_cast<int32_t>(s.data.size()) ||
         s.in_count == static_cast<int32_t>(s.in.size());
}

// Waits up to timeout_ms for the server to send anything and takes it in; false when the
// connection failed.
bool wait_and_pump(SerialLink &link, int32_t timeout_ms) {
  if (buffers_full(state(link))) {
    net_sleep(std::min(timeout_ms, 10));
    return pump(link) != link_failed;
  }
  const int32_t ready = net_wait_readable(state(link).socket, timeout_ms);
  if (ready == link_failed) {
    fail(link, "die Verbindung zum Server ist gest\xF6rt");
    return false;
  }
  return pump(link) != link_failed;
}

int32_t net_write(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (failed(link)) {
    return link_failed;
  }
  NetLinkState &s = state(link);
  // What came after the set-up but before the exchange's first byte cannot be its answer: a
  // device server may pass on what it read from the device before the purge (ser2net does).
  if (!s.sent_data) {
    s.sent_data = true;
    const int32_t early = pump(link);
    if (early == link_failed) {
      return link_failed;
    }
    if (early > 0) {
      trace_link_note(link, std::to_string(early) + " Bytes vor dem Austausch verworfen");
    }
    s.data_at = s.data_count = 0;
  }
  const auto deadline = write_deadline(count);
  int32_t done = 0;
  while (done < count) {
    // Each 0xFF goes out doubled on a Telnet connection, so that it is data, not a command.
    std::array<uint8_t, 512> chunk;
    int32_t size = 0;
    int32_t taken = 0;
    if (s.scheme == NetScheme::raw) {
      taken = size = std::min<int32_t>(count - done, static_cast<int32_t>(chunk.size()));
      std::memcpy(chunk.data(), bytes + done, static_cast<size_t>(size));
    } else {
      taken = telnet_escape(bytes + done, count - done, chunk.data(),
                            static_cast<int32_t>(chunk.size()), size);
    }
    const int32_t sent = net_send(s.socket, chunk.data(), size, ms_until(deadline));
    if (sent == link_failed) {
      fail(link, "die Verbindung zum Server ist gest\xF6rt");
      trace_link_bytes(link, TraceDirection::written, bytes, done);
      return link_failed;
    }
    if (sent < size) {
      break; // the server stopped taking bytes: what went out of this chunk is not counted
    }
    done += taken;
  }
  trace_link_bytes(link, TraceDirection::written, bytes, done);
  return done;
}

int32_t net_bytes_waiting(SerialLink &link) { return pump(link); }

int32_t net_wait(SerialLink &link, int32_t timeout_ms) {
  const auto deadline = deadline_in(timeout_ms);
  for (;;) {
    const int32_t waiting = pump(link);
    if (waiting != 0) {
      return waiting;
    }
    const int32_t left = ms_until(deadline);
    if (left == 0) {
      return 0;
    }
    if (!wait_and_pump(link, left)) {
      return link_failed;
    }
  }
}

int32_t net_read(SerialLink &link, uint8_t *buffer, int32_t count) {
  NetLinkState &s = state(link);
  const auto deadline = read_deadline(count);
  int32_t got = 0;
  while (got < count) {
    const int32_t waiting = pump(link);
    if (waiting == link_failed) {
      return link_failed;
    }
    const int32_t n = std::min(waiting, count - got);
    std::memcpy(buffer + got, s.data.data() + s.data_at, static_cast<size_t>(n));
    s.data_at += n;
    got += n;
    const int32_t left = read_wait_ms(deadline, got);
    if (got == count || left == 0) {
      break;
    }
    if (net_wait_readable(s.socket, left) == 0) {
      break;
    }
  }
  trace_link_bytes(link, TraceDirection::read, buffer, got);
  return got;
}

bool net_pause(SerialLink &link, int32_t timeout_ms) {
  // What arrives meanwhile is taken in, not read: a closed connection ends the pause at once.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    if (!wait_and_pump(link, left)) {
      return false;
    }
  }
  return pump(link) != link_failed;
}

void net_close_link(SerialLink &link) {
  if (link.net != nullptr) {
    net_close(link.net->socket);
    delete link.net;
    link.net = nullptr;
  }
}

constexpr LinkOps net_ops{net_write, net_bytes_waiting, net_wait,
                          net_read,  net_pause,         net_close_link};

std::string host_and_port(const NetAddress &a) {
  return (a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host) + ":" +
         std::to_string(a.port);
}

std::optional<SerialLink> refuse(SerialLink &link, LinkOpenError *error, const std::string &why,
                                 bool busy = false) {
  if (error != nullptr) {
    *error = LinkOpenError{busy, 0, why};
  }
  close_link(link);
  return std::nullopt;
}

// The connection failed while it was set up. A server that closes it may have said why: ser2net
// says that another client holds its device.
std::optional<SerialLink> refuse_failed(SerialLink &link, LinkOpenError *error) {
  const std::string said = state(link).dropped;
  const size_t end = said.find_last_not_of(' ');
  const std::string text = end == std::string::npos ? std::string() : said.substr(0, end + 1);
  if (text_lower(text).find("in use") != std::string::npos) {
    return refuse(link, error, "der Server meldet \"" + text + "\"", true);
  }
  if (!state(link).closed) {
    return refuse(link, error, link.failure);
  }
  return refuse(link, error,
                "der Server hat die Verbindung vor dem Austausch geschlossen" +
                    (text.empty() ? std::string() : " (\"" + text + "\")"));
}

// Waits, taking in and answering what comes, until done says the set-up has got as far as it
// waits for or the time is up; false when the connection failed meanwhile.
bool wait_for_setup(SerialLink &link, int32_t timeout_ms, bool (*done)(const TelnetSession &)) {
  const auto deadline = deadline_in(timeout_ms);
  if (pump(link) == link_failed) {
    return false;
  }
  for (int32_t left = ms_until(deadline); !done(state(link).telnet) && left > 0;
       left = ms_until(deadline)) {
    if (!wait_and_pump(link, left)) {
      return false;
    }
  }
  return true;
}

bool negotiation_over(const TelnetSession &s) {
  return telnet_negotiation_settled(s) || telnet_binary_refused(s) || telnet_com_port_refused(s);
}

bool confirmations_over(const TelnetSession &s) {
  const ComCheck check = telnet_check_confirmations(s);
  return check.outstanding == 0 || check.different > 0;
}

std::string first_message(const ComCheck &check, ComConfirmation state) {
  for (const ComSettingCheck &c : check.settings) {
    if (c.state == state) {
      return c.message;
    }
  }
  return std::string();
}

// How long a new connection is given to say something before the negotiation begins.
milliseconds greeting_wait(const SerialLink &link) {
  return std::chrono::duration_cast<milliseconds>(2 * link.latency) + milliseconds(20);
}

std::optional<SerialLink> set_up_telnet(SerialLink &link, int32_t timeout_ms,
                                        LinkOpenError *error) {
  NetLinkState &s = state(link);
  // A server that turns the connection away (ser2net: "Port already in use") says so and
  // closes at once; our bytes would make it reset the connection, and with that its words would
  // be lost. A server that negotiates speaks first as well, so this costs nothing there.
  const int32_t greeting = net_wait_readable(
      s.socket, static_cast<int32_t>(std::min<int64_t>(greeting_wait(link).count(), timeout_ms)));
  if (greeting == link_failed || (greeting == 1 && pump(link) == link_failed)) {
    return refuse_failed(link, error);
  }
  TelnetOut out{};
  telnet_start(s.telnet, out);
  if (!send_all(link, out.bytes.data(), out.count)) {
    return refuse_failed(link, error);
  }
  if (!wait_for_setup(link, timeout_ms, negotiation_over)) {
    return refuse_failed(link, error);
  }
  if (telnet_binary_refused(s.telnet)) {
    return refuse(link, error,
                  "der Server lehnt Telnet BINARY ab; die Daten k\xE4men nicht unver\xE4ndert an");
  }
  if (telnet_com_port_refused(s.telnet)) {
    return refuse(link, error,
                  "der Server lehnt COM-PORT-OPTION ab (kein RFC 2217); die Leitung l\xE4sst sich "
                  "nicht einstellen (socket:// nimmt die Einstellung des Servers)");
  }
  if (!telnet_negotiation_settled(s.telnet)) {
    return refuse(link, error,
                  s.dropped.empty()
                      ? "der Server beantwortet die Telnet-Verhandlung nicht innerhalb von " +
                            std::to_string(timeout_ms) + " ms"
                      : std::string("der Server spricht kein Telnet (RFC 2217); ist es ein "
                                    "socket://-Port?"));
  }
  // The settings go out together and are confirmed in one wait.
  out.count = 0;
  telnet_com_port_setup(s.telnet, out);
  if (!send_all(link, out.bytes.data(), out.count) ||
      !wait_for_setup(link, timeout_ms, confirmations_over)) {
    return refuse_failed(link, error);
  }
  const ComCheck check = telnet_check_confirmations(s.telnet);
  if (check.different > 0) {
    return refuse(link, error, first_message(check, ComConfirmation::different));
  }
  if (check.outstanding > 0) {
    return refuse(link, error,
                  first_message(check, ComConfirmation::outstanding) + " innerhalb von " +
                      std::to_string(timeout_ms) + " ms");
  }
  return std::move(link);
}

// A raw connection: what the server sends as it accepts (a greeting, an earlier exchange's late
// reply) arrives within a round trip or two and is dropped.
std::optional<SerialLink> set_up_raw(SerialLink &link, int32_t timeout_ms, LinkOpenError *error) {
  NetLinkState &s = state(link);
  const int32_t quiet_ms = static_cast<int32_t>(greeting_wait(link).count());
  const auto deadline = deadline_in(timeout_ms);
  for (;;) {
    const int32_t waiting = pump(link);
    if (waiting == link_failed) {
      return refuse_failed(link, error);
    }
    keep_dropped(s, s.data.data() + s.data_at, waiting);
    s.data_at = s.data_count = 0;
    const int32_t left = std::min(ms_until(deadline), quiet_ms);
    if (left == 0 || net_wait_readable(s.socket, left) != 1) {
      break;
    }
  }
  return pump(link) == link_failed ? refuse_failed(link, error) : std::move(link);
}

} // namespace

std::optional<SerialLink> open_net_link(const NetAddress &address, int32_t timeout_ms,
                                        LinkOpenError *error) {
  const NetConnection c = net_connect(address, timeout_ms);
  if (c.failure != NetConnectFailure::none) {
    std::string why;
    switch (c.failure) {
    case NetConnectFailure::no_such_host:
      why = "Rechnername " + address.host + " nicht gefunden";
      break;
    case NetConnectFailure::refused:
      why = "Verbindung zu " + host_and_port(address) + " abgewiesen (dort wartet kein Server)";
      break;
    case NetConnectFailure::timed_out:
      why = "keine Verbindung zu " + host_and_port(address) + " innerhalb von " +
            std::to_string(timeout_ms) + " ms";
      break;
    case NetConnectFailure::other:
    case NetConnectFailure::none:
      why = "keine Verbindung zu " + host_and_port(address) + ": " + c.reason;
      break;
    }
    if (error != nullptr) {
      *error = LinkOpenError{false, 0, why};
    }
    return std::nullopt;
  }
  auto *s = new NetLinkState{};
  s->socket = c.socket;
  s->scheme = address.scheme;
  telnet_init(s->telnet);
  s->dropping = address.scheme == NetScheme::rfc2217;
  SerialLink link{&net_ops,
#ifdef _WIN32
                  nullptr,
#else
                  -1,
#endif
                  nullptr,  c.round_trip, device_server_hold_back, {}, s};
  return address.scheme == NetScheme::rfc2217 ? set_up_telnet(link, timeout_ms, error)
                                              : set_up_raw(link, timeout_ms, error);
}

std::optional<SerialLink> open_any_link(const std::string &port, int32_t timeout_ms,
                                        LinkOpenError *error) {
  if (!looks_like_net_port(port)) {
    return open_link(port, error);
  }
  std::string why;
  const std::optional<NetAddress> address = parse_net_port(port, why);
  if (!address) {
    if (error != nullptr) {
      *error = LinkOpenError{false, 0, why};
    }
    return std::nullopt;
  }
  return open_net_link(*address, timeout_ms, error);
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

std::vector<std::string> any_port_identities(const std::string &port) {
  if (!looks_like_net_port(port)) {
    return {port_identity(port)};
  }
  std::string why;
  const std::optional<NetAddress> address = parse_net_port(port, why);
  if (!address) {
    return {net_identity(port, 0)};
  }
  std::vector<std::string> identities;
  for (const std::string &host : net_numeric_hosts(*address)) {
    identities.push_back(net_identity(host, address->port));
  }
  if (identities.empty()) {
    identities.push_back(net_identity(text_lower(address->host), address->port));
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
