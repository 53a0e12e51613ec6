// The RFC 2217 filter over a line in memory, against a scripted device server that answers the
// negotiation and the settings as told: what opens, what is refused and why, and how bytes pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "line/memory_line.h"
#include "line/rfc2217_line.h"
#include "line/telnet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;
using namespace telnet;

// The default baud_reported below matches this 9600, so an unchanged Server confirms what is
// asked.
constexpr LineSettings line_9600_8n1{9600, 8, Parity::none, StopBits::one, FlowControl::none,
                                     false};
constexpr int32_t timeout_ms = 200;

// How the server behaves.
struct Server {
  bool refuse_binary = false;
  bool refuse_com_port = false;
  bool negotiates = true;
  bool answers_settings = true;
  bool answers_rts = true;
  bool answers_inbound_flow = true; // pyserial's PortManager leaves SET-CONTROL 14 unanswered
  int32_t outbound_flow_reported = com_port::control_no_flow_outbound;
  int32_t baud_reported = 9600;
  Bytes before_purge_answer;          // data sent just before the purge is confirmed
  Bytes after_purge_answer;           // and just after
  Bytes on_data;                      // raw bytes sent when data comes (commands, say)
  bool echo = false;                  // data comes back as it came
  milliseconds first_answer_after{1}; // a server slow to take a new client answers late once
  bool answered = false;
  Bytes data; // the data bytes received, undoubled
  Bytes raw;  // everything received
};

// Frames one COM port subnegotiation: IAC SB, option, command, value, IAC SE. A 0xFF inside the
// value is doubled, or the receiver would take it for the start of a command.
void put_com(Bytes &out, uint8_t command, const Bytes &value) {
  out.insert(out.end(), {iac, sb, opt_com_port, command});
  for (uint8_t b : value) {
    out.push_back(b);
    if (b == iac) {
      out.push_back(iac);
    }
  }
  out.insert(out.end(), {iac, se});
}

// Takes a subnegotiation without its framing: option, command, then value. The answer repeats the
// value under the command plus server_offset, unless a field of Server says to change it or stay
// silent.
void answer_com(Server &s, const Bytes &sub, Bytes &out) {
  if (sub.size() < 2 || sub[0] != opt_com_port || !s.answers_settings) {
    return;
  }
  const uint8_t command = sub[1];
  Bytes value(sub.begin() + 2, sub.end());
  if (command == com_port::set_baudrate) {
    // The rate goes out as four bytes, highest first: 19200 is 0x4B00 and becomes 00 00 4B 00.
    const auto b = static_cast<uint32_t>(s.baud_reported);
    value = {uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)};
  }
  // SET-CONTROL carries several settings under one command, so the value is what tells RTS from
  // the flow control requests.
  if (command == com_port::set_control && value == Bytes{com_port::control_rts_off} &&
      !s.answers_rts) {
    return;
  }
  if (command == com_port::set_control && value == Bytes{com_port::control_no_flow_inbound} &&
      !s.answers_inbound_flow) {
    return;
  }
  if (command == com_port::set_control && value == Bytes{com_port::control_no_flow_outbound}) {
    value = {static_cast<uint8_t>(s.outbound_flow_reported)};
  }
  // These bytes share one buffer with the confirmation, so their place before or after it is exact
  // and not a matter of timing.
  if (command == com_port::purge_data) {
    out.insert(out.end(), s.before_purge_answer.begin(), s.before_purge_answer.end());
  }
  put_com(out, static_cast<uint8_t>(command + com_port::server_offset), value);
  if (command == com_port::purge_data) {
    out.insert(out.end(), s.after_purge_answer.begin(), s.after_purge_answer.end());
  }
}

// Answers only WILL and DO, refusing with the opposite verb. WONT and DONT get no reply, so the
// two sides cannot answer each other endlessly.
void answer_option(Server &s, uint8_t verb, uint8_t option, Bytes &out) {
  if (!s.negotiates) {
    return;
  }
  const bool refused =
      (option == opt_binary && s.refuse_binary) || (option == opt_com_port && s.refuse_com_port);
  if (verb == will) {
    out.insert(out.end(), {iac, refused ? dont : do_, option});
  } else if (verb == do_) {
    out.insert(out.end(), {iac, refused ? wont : will, option});
  }
}

void server_receives(void *context, const uint8_t *bytes, int32_t count,
                     MemoryPeerControl &control) {
  auto &s = *static_cast<Server *>(context);
  s.raw.insert(s.raw.end(), bytes, bytes + count);
  Bytes out;
  for (int32_t i = 0; i < count; ++i) {
    if (bytes[i] != iac || i + 1 >= count) {
      s.data.push_back(bytes[i]);
      continue;
    }
    const uint8_t verb = bytes[++i];
    if (verb == iac) {
      s.data.push_back(iac);
    } else if (verb >= will && verb <= dont && i + 1 < count) {
      answer_option(s, verb, bytes[++i], out);
    } else if (verb == sb) {
      Bytes sub;
      for (++i; i + 1 < count && !(bytes[i] == iac && bytes[i + 1] == se); ++i) {
        sub.push_back(bytes[i]);
        i += bytes[i] == iac ? 1 : 0;
      }
      ++i;
      answer_com(s, sub, out);
    }
  }
  if (!s.data.empty()) {
    out.insert(out.end(), s.on_data.begin(), s.on_data.end());
  }
  if (s.echo) {
    for (uint8_t b : s.data) {
      out.push_back(b);
      if (b == iac) {
        out.push_back(iac);
      }
    }
    s.data.clear();
  }
  memory_send(control, s.answered ? milliseconds(1) : s.first_answer_after, out.data(),
              static_cast<int32_t>(out.size()));
  s.answered = s.answered || !out.empty();
}

Line open_on(Server &server, const Bytes &greeting = {},
             LineFailureKind ends = LineFailureKind::none, int32_t set_up_ms = timeout_ms) {
  const MemoryPeer peer{server_receives, &server, false, {}, {}, ends, milliseconds(5)};
  return open_rfc2217_line(open_memory_line(peer, greeting), line_9600_8n1, set_up_ms);
}

std::string read_all(Line &line) {
  std::string got;
  uint8_t buffer[64];
  // Reads until a wait brings nothing, so a test that expects no data also passes through one full
  // wait.
  while (line_wait(line, 50) > 0) {
    const int32_t n = line_read(line, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    got.append(reinterpret_cast<char *>(buffer), static_cast<size_t>(n));
  }
  return got;
}

TEST(Rfc2217, AServerThatDoesAsAskedGivesALineThatPassesEveryByte) {
  Server server;
  server.echo = true;
  Line line = open_on(server);
  ASSERT_TRUE(line_is_open(line)) << static_cast<int>(line.failure.kind);
  const Bytes frame{0x00, 0xFF, 0x11, 0x13, 0xFF, 0xFF, 0xCE};
  // Drops the set-up's traffic so that the comparison sees the frame alone. Its 7 bytes hold three
  // 0xFF and make 10 on the wire, yet line_write reports the caller's 7.
  server.raw.clear();
  ASSERT_EQ(line_write(line, frame.data(), static_cast<int32_t>(frame.size())),
            static_cast<int32_t>(frame.size()));
  EXPECT_EQ(server.raw, (Bytes{0x00, 0xFF, 0xFF, 0x11, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xCE}))
      << "each 0xFF doubled on the wire";
  EXPECT_EQ(read_all(line), std::string(frame.begin(), frame.end())) << "and undoubled back";
}

TEST(Rfc2217, EveryWayASetUpFailsHasItsFacts) {
  struct Case {
    const char *what;
    void (*arrange)(Server &);
    LineFailureKind kind;
  };
  const Case cases[] = {
      {"binary refused", [](Server &s) { s.refuse_binary = true; },
       LineFailureKind::binary_refused},
      {"no com port control", [](Server &s) { s.refuse_com_port = true; },
       LineFailureKind::com_port_refused},
      {"no negotiation", [](Server &s) { s.negotiates = false; }, LineFailureKind::no_negotiation},
      {"another baud rate", [](Server &s) { s.baud_reported = 19200; },
       LineFailureKind::setting_different},
      {"settings unanswered", [](Server &s) { s.answers_settings = false; },
       LineFailureKind::setting_unconfirmed},
      {"a subnegotiation too long",
       [](Server &s) {
         // Sent ahead of the purge's confirmation, so the oversized value arrives while the set-up
         // is still waiting and can fail it.
         s.before_purge_answer = {iac, sb, opt_com_port, 106};
         s.before_purge_answer.insert(s.before_purge_answer.end(), 80, 0x20);
         s.before_purge_answer.insert(s.before_purge_answer.end(), {iac, se});
       },
       LineFailureKind::subnegotiation_too_long},
      {"IAC before a byte that is no command",
       [](Server &s) {
         s.before_purge_answer = {iac, 'x'};
       },
       LineFailureKind::not_telnet},
  };
  for (const Case &c : cases) {
    Server server;
    c.arrange(server);
    Line line = open_on(server);
    EXPECT_FALSE(line_is_open(line)) << c.what;
    EXPECT_EQ(line.failure.kind, c.kind) << c.what;
  }
  // The kind alone does not make a message, so the facts that go with it are checked too. When
  // nothing at all is answered, the baud rate is the setting named.
  Server baud;
  baud.baud_reported = 19200;
  const LineFailure different = open_on(baud).failure;
  EXPECT_EQ(different.setting, LineSetting::baud_rate);
  EXPECT_EQ(different.asked, 9600u);
  EXPECT_EQ(different.got, 19200u);
  Server silent;
  silent.answers_settings = false;
  const LineFailure unconfirmed = open_on(silent).failure;
  EXPECT_EQ(unconfirmed.setting, LineSetting::baud_rate);
  EXPECT_EQ(unconfirmed.timeout_ms, timeout_ms);
}

TEST(Rfc2217, AServerThatSpeaksDataOrClosesIsNamedByWhatItSaid) {
  Server chatty;
  chatty.negotiates = false;
  // Differs from the silent server above, which gives no_negotiation: here plain data came instead
  // of Telnet.
  const Bytes hello{'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(open_on(chatty, hello).failure.kind, LineFailureKind::not_telnet_server);

  Server busy;
  busy.negotiates = false;
  const std::string words = "Port already in use\r\n";
  // The close decides the kind although nothing was negotiated, and the text is handed on without
  // its line end.
  const LineFailure f =
      open_on(busy, Bytes(words.begin(), words.end()), LineFailureKind::server_closed).failure;
  EXPECT_EQ(f.kind, LineFailureKind::server_closed);
  EXPECT_EQ(f.server_text, "Port already in use");
}

TEST(Rfc2217, RtsLeftUnansweredStillOpens) {
  Server server;
  server.answers_rts = false;
  EXPECT_TRUE(line_is_open(open_on(server)));
}

// SET-CONTROL 1 is "no flow control (outbound/both)": once a server confirms it, flow control is
// off both ways and 14 may go unanswered, as pyserial's server leaves it. Without that
// confirmation, or with another value, the line is still refused.
TEST(Rfc2217, NoFlowControlBothWaysConfirmedOnceIsEnough) {
  struct Case {
    const char *what;
    bool answers_inbound;
    int32_t outbound_reported;
    bool opens;
    LineFailureKind kind;
    LineSetting setting;
  };
  // In the second row both things are wrong, and the differing value is reported rather than the
  // missing answer. The first row's setting is a filler, compared only when the line is refused.
  const Case cases[] = {
      {"14 unanswered after 1", false, com_port::control_no_flow_outbound, true,
       LineFailureKind::none, LineSetting::baud_rate},
      {"14 unanswered, 1 answered otherwise", false, com_port::control_xon_xoff_outbound, false,
       LineFailureKind::setting_different, LineSetting::outbound_flow},
  };
  for (const Case &c : cases) {
    Server server;
    server.answers_inbound_flow = c.answers_inbound;
    server.outbound_flow_reported = c.outbound_reported;
    const Line line = open_on(server);
    EXPECT_EQ(line_is_open(line), c.opens) << c.what;
    EXPECT_EQ(line.failure.kind, c.kind) << c.what;
    if (!c.opens) {
      EXPECT_EQ(line.failure.setting, c.setting) << c.what;
    }
  }
}

// Until the purge is confirmed, every data byte is an earlier exchange's: dropped by the filter
// itself, whatever the line does at its first write.
TEST(Rfc2217, DataBeforeThePurgesConfirmationIsDropped) {
  Server server;
  // Both words come in the same batch as the confirmation, so only the filter's own position in
  // the stream can separate them.
  server.before_purge_answer = {'o', 'l', 'd'};
  server.after_purge_answer = {'n', 'e', 'w'};
  Line line = open_on(server);
  ASSERT_TRUE(line_is_open(line));
  EXPECT_FALSE(line.drop_before_first_write) << "the filter does not lean on the later guard";
  EXPECT_EQ(read_all(line), "new");
}

// The server is asked to report the line's errors; each report with an error bit counts on the
// line (the exchanges drop a reply that came meanwhile), and the trace notes each kind once. A
// report of data ready or of the transmit registers empty alone counts nothing.
TEST(Rfc2217, ALineErrorTheServerReportsIsCountedAndNotedOnce) {
  Server server;
  const auto notify = static_cast<uint8_t>(com_port::notify_linestate + com_port::server_offset);
  put_com(server.on_data, notify, {0x60});
  put_com(server.on_data, notify, {0x08 | 0x02});
  put_com(server.on_data, notify, {0x01});
  put_com(server.on_data, notify, {0x60 | 0x08});
  Line line = open_on(server);
  ASSERT_TRUE(line_is_open(line));
  LineTrace trace{};
  line.trace = &trace;
  const uint8_t byte = 'x';
  ASSERT_EQ(line_write(line, &byte, 1), 1);
  EXPECT_EQ(read_all(line), "");
  ASSERT_EQ(trace.entry_count, 2) << "the byte written and one note";
  EXPECT_EQ(trace.entries[1].note, TraceNote::line_errors_reported);
  EXPECT_EQ(trace.entries[1].note_value, uint32_t{line_errors::framing | line_errors::overrun});
  EXPECT_EQ(line.errors_reported, 2);
  Bytes mask;
  put_com(mask, com_port::set_linestate_mask, {com_port::linestate_errors});
  EXPECT_NE(std::search(server.raw.begin(), server.raw.end(), mask.begin(), mask.end()),
            server.raw.end())
      << "the line's errors asked for";
}

} // namespace

// A server slow to begin answering a new client costs that time once: the path's round trip is
// the smaller of the negotiation's and the confirmations', which came at once here.
TEST(Rfc2217, ASlowFirstAnswerIsNotThePathsRoundTrip) {
  Server server;
  server.first_answer_after = milliseconds(1500);
  Line line = open_on(server, {}, LineFailureKind::none, 5000);
  ASSERT_TRUE(line_is_open(line)) << static_cast<int>(line.failure.kind);
  EXPECT_LT(line.latency, milliseconds(750));
}
