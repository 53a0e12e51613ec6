/*
 * Checks the client side of Telnet and its COM port option purely in memory: bytes written as a
 * server would send them go through telnet_decode, and the tests look at the data, the replies and
 * the session left behind. Client ties this together, gathering data and replies over several
 * feeds into one TelnetSession. The session carries its state from call to call, so order counts:
 * telnet_init first, then the client's requests, then the server's bytes. com_answer builds the
 * server's COM port messages, and zaft1_line is the setting the confirmations are measured
 * against.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "line/telnet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace telnet;

constexpr LineSettings zaft1_line{9600, 8, Parity::none, StopBits::one, FlowControl::none, false};

// Just the first count bytes are output; what lies behind them in the array is left over or was
// never set.
Bytes out_bytes(const TelnetOut &out) {
  return Bytes(out.bytes.begin(), out.bytes.begin() + out.count);
}

// A session after the opening negotiation was sent, and what the server's bytes give.
struct Client {
  TelnetSession session;
  TelnetOut replies;
  Bytes data;

  // With started false nothing has been asked for yet, so an offer from the server meets a session
  // that has no request of its own open.
  Client(bool started = true) {
    telnet_init(session);
    replies.count = 0;
    if (started) {
      telnet_start(session, replies);
      // The opening requests are dropped here, so that replies later holds nothing but answers to
      // the server's bytes.
      replies.count = 0;
    }
  }
  // Feeds the bytes as the server sent them, in pieces of at most chunk bytes.
  void feed(const Bytes &bytes, size_t chunk = 4096) {
    // A chunk may not exceed the 4096 bytes of the buffer. Decoding never gives more data than it
    // takes in, so a piece then always fits, and a short consumed count means that the replies ran
    // out of room. Replies pile up over the feeds until a test clears them.
    for (size_t at = 0; at < bytes.size(); at += chunk) {
      const size_t n = std::min(chunk, bytes.size() - at);
      uint8_t buffer[4096];
      const TelnetDecodeResult r =
          telnet_decode(session, bytes.data() + at, static_cast<int32_t>(n), buffer, 4096, replies);
      ASSERT_EQ(r.consumed, static_cast<int32_t>(n));
      data.insert(data.end(), buffer, buffer + r.data);
    }
  }
};

// A server answers with the command's code plus an offset, 101 for command 1. A 0xFF inside the
// value is doubled, or the decoder would take it for the start of a command: 00 00 25 FF travels
// as 00 00 25 FF FF.
Bytes com_answer(uint8_t command, Bytes value) {
  Bytes b{iac, sb, opt_com_port, static_cast<uint8_t>(command + com_port::server_offset)};
  for (uint8_t v : value) {
    b.push_back(v);
    if (v == iac) {
      b.push_back(iac);
    }
  }
  b.insert(b.end(), {iac, se});
  return b;
}

Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The answer to the COM port option stands last, because a later test cuts off the final three
// bytes to leave just that request open.
const Bytes agreeing_server{iac,     do_, opt_binary, iac,     will, opt_binary, iac,         do_,
                            opt_sga, iac, will,       opt_sga, iac,  do_,        opt_com_port};

TEST(TelnetNegotiation, OpeningAndAWellBehavedServer) {
  TelnetSession s;
  telnet_init(s);
  TelnetOut out{};
  ASSERT_TRUE(telnet_start(s, out));
  // Binary and SUPPRESS-GO-AHEAD are asked for in both directions, the COM port option just as
  // something we will do: five requests of three bytes.
  EXPECT_EQ(out_bytes(out), (Bytes{iac, will, opt_binary, iac, do_, opt_binary, iac, will, opt_sga,
                                   iac, do_, opt_sga, iac, will, opt_com_port}));
  EXPECT_FALSE(telnet_agreed(s));

  Client c;
  c.feed(agreeing_server);
  EXPECT_EQ(c.replies.count, 0); // every answer is to our own request: nothing to acknowledge
  EXPECT_TRUE(telnet_agreed(c.session));
  EXPECT_FALSE(telnet_binary_refused(c.session));
  EXPECT_FALSE(telnet_com_port_refused(c.session));
  EXPECT_TRUE(c.data.empty());
}

TEST(TelnetNegotiation, ServersThatOfferOrRefuse) {
  struct Case {
    const char *what;
    Bytes server;
    Bytes replies;
    bool agreed;
    bool binary_refused;
    bool com_port_refused;
  };
  // Where replies are empty the server merely answered our request or repeated itself; replying to
  // that could set both sides acknowledging each other without end. A change after the agreement,
  // such as WONT BINARY, does get its DONT. Refusals of binary and of the COM port option are told
  // apart, and a server that offers the COM port option itself is declined without spoiling the
  // agreement.
  const Case cases[] = {
      {"offers ECHO and asks for TERMINAL-TYPE",
       Bytes{iac, will, opt_echo, iac, do_, opt_terminal_type} + agreeing_server,
       {iac, dont, opt_echo, iac, wont, opt_terminal_type},
       true,
       false,
       false},
      {"will not send binary",
       {iac, wont, opt_binary, iac, do_, opt_binary, iac, do_, opt_sga, iac, will, opt_sga, iac,
        do_, opt_com_port},
       {},
       false,
       true,
       false},
      {"will not receive binary",
       {iac, dont, opt_binary, iac, will, opt_binary, iac, do_, opt_sga, iac, will, opt_sga, iac,
        do_, opt_com_port},
       {},
       false,
       true,
       false},
      {"refuses the COM port option",
       {iac, do_, opt_binary, iac, will, opt_binary, iac, do_, opt_sga, iac, will, opt_sga, iac,
        dont, opt_com_port},
       {},
       false,
       false,
       true},
      {"repeats WILL BINARY",
       agreeing_server + Bytes{iac, will, opt_binary, iac, will, opt_binary},
       {},
       true,
       false,
       false},
      {"takes BINARY back after agreeing",
       agreeing_server + Bytes{iac, wont, opt_binary},
       {iac, dont, opt_binary},
       false,
       true,
       false},
      {"asks us for COM port control as a server would offer it",
       agreeing_server + Bytes{iac, will, opt_com_port},
       {iac, dont, opt_com_port},
       true,
       false,
       false},
  };
  for (const Case &c : cases) {
    Client client;
    client.feed(c.server);
    EXPECT_EQ(out_bytes(client.replies), c.replies) << c.what;
    EXPECT_EQ(telnet_agreed(client.session), c.agreed) << c.what;
    EXPECT_EQ(telnet_binary_refused(client.session), c.binary_refused) << c.what;
    EXPECT_EQ(telnet_com_port_refused(client.session), c.com_port_refused) << c.what;
  }
}

// The set-up goes on once no wanted option awaits its answer; a line without SUPPRESS-GO-AHEAD
// still carries binary frames.
TEST(TelnetNegotiation, SettledOnceEveryRequestIsAnswered) {
  const Bytes without_sga{iac,     do_, opt_binary, iac,     will, opt_binary, iac,         dont,
                          opt_sga, iac, wont,       opt_sga, iac,  do_,        opt_com_port};
  struct Case {
    const char *what;
    Bytes server;
    bool settled;
    bool agreed;
  };
  // Settled and agreed are separate questions: a refusal also settles a request, so the second
  // server is settled though not agreed. The third lacks its last three bytes, the whole DO for
  // the COM port option, and one open request is enough to keep the negotiation unsettled.
  const Case cases[] = {
      {"agrees to everything", agreeing_server, true, true},
      {"refuses SUPPRESS-GO-AHEAD both ways", without_sga, true, false},
      {"has not answered COM-PORT-OPTION yet",
       Bytes(agreeing_server.begin(), agreeing_server.end() - 3), false, false},
      {"says nothing", {}, false, false},
  };
  for (const Case &c : cases) {
    Client client;
    client.feed(c.server);
    EXPECT_EQ(telnet_negotiation_settled(client.session), c.settled) << c.what;
    EXPECT_EQ(telnet_agreed(client.session), c.agreed) << c.what;
    EXPECT_FALSE(telnet_binary_refused(client.session)) << c.what;
  }
}

TEST(TelnetNegotiation, AnOfferIsAcknowledgedOnce) {
  // Before we asked: the first WILL BINARY is agreed to, the repetitions are not answered.
  Client c(false);
  c.feed({iac, will, opt_binary, iac, will, opt_binary, iac, do_, opt_sga, iac, do_, opt_sga});
  EXPECT_EQ(out_bytes(c.replies), (Bytes{iac, do_, opt_binary, iac, will, opt_sga}));
  // The him side is what the server does. Its WILL and our DO are enough to make it yes, without a
  // request of ours before.
  EXPECT_EQ(c.session.options[opt_binary].him.state, TelnetQ::yes);
  // An option asked for twice on the way in is not asked for again.
  TelnetOut again{};
  telnet_start(c.session, again);
  // DO BINARY and WILL SUPPRESS-GO-AHEAD are missing from the usual five requests, since those two
  // directions are already on; the other three still go out.
  EXPECT_EQ(out_bytes(again),
            (Bytes{iac, will, opt_binary, iac, do_, opt_sga, iac, will, opt_com_port}));
}

TEST(TelnetData, EscapedOutAndUndoubledIn) {
  Bytes all;
  for (int32_t i = 0; i < 256; ++i) {
    all.push_back(static_cast<uint8_t>(i));
  }
  // The 256 values and these four make 260 bytes with 0xFF at 255, 256, 257 and 259. Four of them
  // doubled give 264 bytes on the wire.
  all.insert(all.end(), {0xFF, 0xFF, 0, 0xFF});
  uint8_t wire[1024];
  int32_t written = 0;
  ASSERT_EQ(telnet_escape(all.data(), static_cast<int32_t>(all.size()), wire, 1024, written),
            static_cast<int32_t>(all.size()));
  EXPECT_EQ(written, static_cast<int32_t>(all.size()) + 4);
  // Up to index 254 nothing is doubled, so the positions still match. After 0xFE come the pair for
  // the first 0xFF and half of the second pair, which lies at 257 and 258 and is torn apart by the
  // pieces of three below.
  EXPECT_EQ(Bytes(wire + 254, wire + 258), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));

  Client c;
  c.feed(Bytes(wire, wire + written), 3); // pieces that split IAC IAC pairs
  EXPECT_EQ(c.data, all);
  EXPECT_EQ(c.replies.count, 0);

  // Never half a pair: with room for one byte the 0xFF waits.
  const uint8_t ff_first[] = {0xFF, 1};
  EXPECT_EQ(telnet_escape(ff_first, 2, wire, 1, written), 0);
  EXPECT_EQ(written, 0);
  // Three bytes are exactly enough: the doubled 0xFF and the 1.
  EXPECT_EQ(telnet_escape(ff_first, 2, wire, 3, written), 2);
  EXPECT_EQ(written, 3);
}

TEST(TelnetData, CommandsAreTakenOutOfTheData) {
  Client c;
  // Commands may stand between any two data bytes. IAC IAC is the one that yields data, a single
  // 0xFF; a stray IAC SE outside a subnegotiation is dropped and not counted as an error.
  c.feed({'a', iac, nop, 'b', iac, ga, 'c', iac, will, opt_echo, 'd', iac, iac, 'e', iac, 243, iac,
          se, 'f'});
  EXPECT_EQ(c.data, (Bytes{'a', 'b', 'c', 'd', 0xFF, 'e', 'f'}));
  EXPECT_EQ(out_bytes(c.replies), (Bytes{iac, dont, opt_echo}));
  EXPECT_EQ(c.session.protocol_errors, 0);
}

TEST(TelnetData, DecodingStopsWhereTheCallersBuffersAreFull) {
  TelnetSession s;
  telnet_init(s);
  TelnetOut replies{};
  const Bytes in{'a', iac, iac, 'b', 'c'};
  uint8_t data[2];
  // Room for two data bytes takes three bytes of input: 'a', then the IAC pair that becomes one
  // 0xFF. The caller goes on from consumed, not from the data count.
  TelnetDecodeResult r = telnet_decode(s, in.data(), 5, data, 2, replies);
  EXPECT_EQ(r.consumed, 3);
  EXPECT_EQ(r.data, 2);
  EXPECT_EQ(Bytes(data, data + 2), (Bytes{'a', 0xFF}));
  r = telnet_decode(s, in.data() + 3, 2, data, 2, replies);
  EXPECT_EQ(r.consumed, 2);
  EXPECT_EQ(Bytes(data, data + 2), (Bytes{'b', 'c'}));

  // Replies need room for one whole reply; commands without data pass a full data buffer.
  replies.count = telnet_out_capacity - 2;
  // Two bytes of room cannot hold a three-byte reply. The decoder therefore takes NOP and IAC
  // WILL, four bytes, and leaves the option byte that would call for the answer.
  const Bytes offers{iac, nop, iac, will, opt_echo};
  r = telnet_decode(s, offers.data(), 5, data, 0, replies);
  EXPECT_EQ(r.consumed, 4);
  // With room again, the same option byte is passed once more. The session remembers the IAC WILL
  // before it, so this one byte completes the command and gives the reply.
  replies.count = 0;
  r = telnet_decode(s, offers.data() + 4, 1, data, 0, replies);
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(out_bytes(replies), (Bytes{iac, dont, opt_echo}));
}

TEST(TelnetSubnegotiation, SplitAcrossCallsAndTruncated) {
  // 0x000025FF carries an IAC in its value; the stream arrives one byte at a time.
  Client c;
  c.feed(Bytes{'x'} + com_answer(com_port::set_baudrate, {0, 0, 0x25, 0xFF}) + Bytes{'y'}, 1);
  const ComSettingRecord &baud = c.session.settings[static_cast<size_t>(LineSetting::baud_rate)];
  // The answer is recorded although this client never sent a set-up; whether a setting was
  // requested is kept apart from whether it was answered.
  EXPECT_TRUE(baud.answered);
  EXPECT_EQ(baud.reported, 0x25FFu);
  EXPECT_EQ(c.data, (Bytes{'x', 'y'}));

  // A stream that stops inside a subnegotiation or a command keeps its place.
  const Bytes parity = com_answer(com_port::set_parity, {com_port::parity_none});
  // Each cut ends the first part somewhere inside the message, from after the IAC to just before
  // the closing SE. Until that SE nothing may count as answered, and the decoder must not fall
  // back to plain data, or the rest would leak into it.
  for (size_t cut = 1; cut < parity.size(); ++cut) {
    Client t;
    t.feed(Bytes(parity.begin(), parity.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(t.session.settings[static_cast<size_t>(LineSetting::parity)].answered) << cut;
    EXPECT_NE(t.session.state, TelnetDecoderState::data) << cut;
    t.feed(Bytes(parity.begin() + static_cast<std::ptrdiff_t>(cut), parity.end()) + Bytes{'z'});
    EXPECT_TRUE(t.session.settings[static_cast<size_t>(LineSetting::parity)].answered) << cut;
    EXPECT_EQ(t.data, Bytes{'z'}) << cut;
  }
}

TEST(TelnetSubnegotiation, MalformedOnesAreProtocolErrors) {
  struct Case {
    const char *what;
    Bytes server;
    int32_t errors;
    Bytes data;
    Bytes replies;
  };
  // Two hundred value bytes are more than the session stores. The excess is swallowed up to IAC
  // SE, so it counts as one error and the 'a' behind it is data again.
  Bytes long_one{iac, sb, opt_com_port, 101};
  long_one.insert(long_one.end(), 200, 7);
  long_one.insert(long_one.end(), {iac, se, 'a'});
  // A value of the wrong length is refused whole: a baud rate has four bytes, a data size one. A
  // command that breaks into a subnegotiation ends it with an error but is still carried out,
  // hence the DONT ECHO and the 'b'. A well-formed subnegotiation of another option is skipped
  // without an error.
  const Case cases[] = {
      {"200 bytes long", long_one, 1, {'a'}, {}},
      {"baud rate of 3 bytes", com_answer(com_port::set_baudrate, {0, 0x25, 0x80}), 1, {}, {}},
      {"data size of 2 bytes", com_answer(com_port::set_datasize, {8, 8}), 1, {}, {}},
      {"no command", {iac, sb, opt_com_port, iac, se}, 1, {}, {}},
      {"broken by a command",
       {iac, sb, opt_com_port, 101, 0, iac, will, opt_echo, 'b'},
       1,
       {'b'},
       {iac, dont, opt_echo}},
      {"of another option", {iac, sb, opt_terminal_type, 1, iac, se, 'c'}, 0, {'c'}, {}},
      {"not Telnet: an IAC before a byte that is no command", {iac, 'A', 'b'}, 1, {'b'}, {}},
  };
  for (const Case &c : cases) {
    Client client;
    client.feed(c.server);
    EXPECT_EQ(client.session.protocol_errors, c.errors) << c.what;
    EXPECT_LE(client.session.sb_count, telnet_sb_capacity) << c.what;
    EXPECT_EQ(client.data, c.data) << c.what;
    EXPECT_EQ(out_bytes(client.replies), c.replies) << c.what;
    // A malformed answer must leave no trace in the settings, or it could pass for a confirmation.
    for (const ComSettingRecord &r : client.session.settings) {
      EXPECT_FALSE(r.answered) << c.what;
    }
  }
}

TEST(ComPort, SetUpCommands) {
  TelnetSession s;
  telnet_init(s);
  TelnetOut out{};
  ASSERT_TRUE(telnet_com_port_setup(s, zaft1_line, out));
  // The client's own commands carry the bare code without the server's offset. The value is not
  // doubled here, so it must not contain 0xFF.
  const auto command = [](uint8_t code, Bytes value) {
    return Bytes{iac, sb, opt_com_port, code} + value + Bytes{iac, se};
  };
  // The line's errors asked for first (parity, framing, overrun, break), then the settings.
  const Bytes mask = command(10, {0x1E});
  // The baud rate goes out as four bytes, highest first: 9600 is 0x2580, so 00 00 25 80. Code 5
  // comes three times because outbound flow, inbound flow and RTS share it and differ just in the
  // value.
  EXPECT_EQ(out_bytes(out), mask + command(1, {0, 0, 0x25, 0x80}) + command(2, {8}) +
                                command(3, {1}) + command(4, {1}) + command(5, {1}) +
                                command(5, {14}) + command(5, {12}) + command(12, {3}));
  for (const ComSettingRecord &r : s.settings) {
    EXPECT_TRUE(r.requested);
  }
  // Other settings become other values of the same commands.
  TelnetOut other{};
  // 19200 is 0x4B00. The flow control and the last field change the three commands with code 5,
  // while the error mask and the purge stay the same.
  const LineSettings odd{19200, 7, Parity::even, StopBits::two, FlowControl::xon_xoff, true};
  ASSERT_TRUE(telnet_com_port_setup(s, odd, other));
  EXPECT_EQ(out_bytes(other), mask + command(1, {0, 0, 0x4B, 0x00}) + command(2, {7}) +
                                  command(3, {3}) + command(4, {2}) + command(5, {2}) +
                                  command(5, {15}) + command(5, {11}) + command(12, {3}));
  out.count = telnet_out_capacity - 10;
  // The set-up is written whole or not at all. Ten bytes would hold the seven of the mask command,
  // so an unchanged count shows that no partial set-up is left in the output.
  EXPECT_FALSE(telnet_com_port_setup(s, zaft1_line, out));
  EXPECT_EQ(out.count, telnet_out_capacity - 10);
}

// The answers of a server that does as asked, one setting at a time.
Bytes confirming_answers() {
  return com_answer(1, {0, 0, 0x25, 0x80}) + com_answer(2, {8}) + com_answer(3, {1}) +
         com_answer(4, {1}) + com_answer(5, {1}) + com_answer(5, {14}) + com_answer(5, {12}) +
         com_answer(12, {3});
}

ComCheck check_after(const Bytes &answers) {
  Client c;
  TelnetOut out{};
  // The requests must be on record before the answers arrive, since the check compares the two;
  // the bytes to be sent do not matter here.
  telnet_com_port_setup(c.session, zaft1_line, out);
  c.feed(answers);
  return telnet_check_confirmations(c.session);
}

TEST(ComPort, ConfirmationsRightWrongAndOutstanding) {
  const ComCheck all = check_after(confirming_answers());
  EXPECT_EQ(all.outstanding, 0);
  EXPECT_EQ(all.different, 0);
  for (const ComSettingCheck &c : all.settings) {
    EXPECT_EQ(c.state, ComConfirmation::confirmed);
  }

  struct Case {
    Bytes answer;
    LineSetting setting;
    uint32_t reported;
  };
  // For code 5 the value decides which setting an answer belongs to: 3 is outbound flow, 15
  // inbound flow, 11 RTS. A value such as parity 9 is kept as reported and counts as different.
  const Case wrong[] = {
      {com_answer(1, {0, 0, 0x4B, 0x00}), LineSetting::baud_rate, 19200},
      {com_answer(2, {7}), LineSetting::data_size, 7},
      {com_answer(3, {3}), LineSetting::parity, 3},
      {com_answer(4, {2}), LineSetting::stop_size, 2},
      {com_answer(5, {3}), LineSetting::outbound_flow, 3},
      {com_answer(5, {15}), LineSetting::inbound_flow, 15},
      {com_answer(5, {11}), LineSetting::rts, 11},
      {com_answer(12, {1}), LineSetting::purge, 1},
      {com_answer(3, {9}), LineSetting::parity, 9},
  };
  for (const Case &c : wrong) {
    // The wrong answer comes last, as a server's second thought.
    Client client;
    TelnetOut out{};
    telnet_com_port_setup(client.session, zaft1_line, out);
    // All settings are confirmed first, so the later answer replaces one of them: exactly one is
    // different and none is outstanding.
    client.feed(confirming_answers() + c.answer);
    const ComCheck check = telnet_check_confirmations(client.session);
    const auto at = static_cast<size_t>(c.setting);
    EXPECT_EQ(check.settings[at].state, ComConfirmation::different) << c.reported;
    EXPECT_EQ(client.session.settings[at].reported, c.reported);
    EXPECT_EQ(check.different, 1) << c.reported;
    EXPECT_EQ(check.outstanding, 0) << c.reported;
  }

  // Nothing answered: all outstanding, RTS among them but not counted.
  const ComCheck none = check_after({});
  // RTS is left out of the count, so a server that never answers for it does not hold up the
  // set-up, yet its own state still says outstanding.
  EXPECT_EQ(none.outstanding, line_setting_count - 1);
  EXPECT_EQ(none.settings[static_cast<size_t>(LineSetting::rts)].state,
            ComConfirmation::outstanding);
  // BREAK and DTR answers belong to no setting we asked for.
  const ComCheck other = check_after(com_answer(5, {6}) + com_answer(5, {9}));
  EXPECT_EQ(other.outstanding, line_setting_count - 1);

  TelnetSession fresh;
  telnet_init(fresh);
  // Without a set-up there is nothing to confirm, which must not look like an answer still
  // awaited.
  for (const ComSettingCheck &c : telnet_check_confirmations(fresh).settings) {
    EXPECT_EQ(c.state, ComConfirmation::not_requested);
  }
}

TEST(ComPort, LineAndModemStateNotifications) {
  Client c;
  // 0x60 is 0x20 and 0x40 together, neither of them an error bit.
  c.feed(com_answer(com_port::notify_linestate, {0x60}) +
         com_answer(com_port::notify_modemstate, {0x30}));
  EXPECT_FALSE(telnet_line_error(c.session));
  EXPECT_EQ(c.session.last_linestate, 0x60);
  EXPECT_EQ(c.session.last_modemstate, 0x30);
  // Data ready and the transmit registers' empty bits are news, not errors: a server that sets
  // them in every report must not void every reply.
  for (uint8_t state : {0x01, 0x20, 0x40, 0x61}) {
    Client n;
    n.feed(com_answer(com_port::notify_linestate, {state}) +
           com_answer(com_port::notify_linestate, {state}));
    EXPECT_FALSE(telnet_line_error(n.session)) << int{state};
    EXPECT_EQ(n.session.linestate_error_count, 0) << int{state};
    EXPECT_EQ(n.session.linestate_count, 2) << int{state};
  }
  // These four bits add up to 0x1E, the mask the set-up asks for. With 0x02 the first report is
  // 0x63, an error among harmless bits, and the 0x60 after it replaces the last state but does not
  // clear the error.
  for (uint8_t bit : {0x02, 0x04, 0x08, 0x10}) {
    Client e;
    e.feed(com_answer(com_port::notify_linestate, {static_cast<uint8_t>(0x61 | bit)}) +
           com_answer(com_port::notify_linestate, {0x60}));
    EXPECT_TRUE(telnet_line_error(e.session)) << int{bit}; // kept after a clean one follows
    EXPECT_EQ(e.session.linestate_error_count, 1) << int{bit} << ": the clean one adds none";
    EXPECT_EQ(e.session.linestate_count, 2);
    EXPECT_EQ(e.session.last_linestate, 0x60);
  }
  Client f;
  // Suspend and resume carry no value, so here an empty one is well formed, unlike for a setting.
  f.feed(com_answer(com_port::flowcontrol_suspend, {}));
  EXPECT_TRUE(f.session.flow_suspended);
  f.feed(com_answer(com_port::flowcontrol_resume, {}));
  EXPECT_FALSE(f.session.flow_suspended);
}

} // namespace
