#include "line/telnet.h"

#include <iterator>

namespace {

using namespace telnet;

constexpr int32_t reply_size = 3; // IAC, verb, option

// The options the client wants, each way; everything else is refused. SUPPRESS-GO-AHEAD may be
// refused: a binary line does without it.
struct WantedOption {
  uint8_t option;
  bool by_us;  // we perform it
  bool of_him; // the server performs it
  bool needed; // a refusal ends the connection
};
constexpr WantedOption wanted_options[] = {
    {opt_binary, true, true, true},
    {opt_sga, true, true, false},
    {opt_com_port, true, false, true},
};

const WantedOption *wanted(uint8_t option) {
  for (const WantedOption &w : wanted_options) {
    if (w.option == option) {
      return &w;
    }
  }
  return nullptr;
}
bool wanted_by_us(uint8_t option) { return wanted(option) != nullptr && wanted(option)->by_us; }
bool wanted_of_him(uint8_t option) { return wanted(option) != nullptr && wanted(option)->of_him; }

// Whether each wanted side of every wanted option satisfies the test.
template <typename Test> bool every_wanted_side(const TelnetSession &s, Test test) {
  for (const WantedOption &w : wanted_options) {
    const TelnetOption &o = s.options[w.option];
    if ((w.by_us && !test(o.us)) || (w.of_him && !test(o.him))) {
      return false;
    }
  }
  return true;
}

void put(TelnetOut &out, uint8_t byte) { out.bytes[static_cast<size_t>(out.count++)] = byte; }

void put_command(TelnetOut &out, uint8_t verb, uint8_t option) {
  put(out, iac);
  put(out, verb);
  put(out, option);
}

// RFC 1143 for one side of an option. "on" and "off" are the verbs that the other side sends
// (WILL/WONT for his side, DO/DONT for ours); "agree" and "refuse" the ones we answer with.
struct Verbs {
  uint8_t agree;
  uint8_t refuse;
};
constexpr Verbs him_verbs{do_, dont};
constexpr Verbs us_verbs{will, wont};

void receive_on(TelnetOptionSide &side, bool wanted, Verbs verbs, uint8_t option,
                TelnetOut &replies) {
  switch (side.state) {
  case TelnetQ::no:
    if (wanted) {
      side.state = TelnetQ::yes;
      put_command(replies, verbs.agree, option);
    } else {
      put_command(replies, verbs.refuse, option);
    }
    break;
  case TelnetQ::yes:
    break; // already on: acknowledging again would loop
  case TelnetQ::want_no:
    // Our refusal answered with consent is an error of the other side; either way it stays as
    // the queue says.
    side.state = side.opposite ? TelnetQ::yes : TelnetQ::no;
    side.opposite = false;
    break;
  case TelnetQ::want_yes:
    if (side.opposite) {
      side.state = TelnetQ::want_no;
      side.opposite = false;
      put_command(replies, verbs.refuse, option);
    } else {
      side.state = TelnetQ::yes;
    }
    break;
  }
}

void receive_off(TelnetOptionSide &side, bool wanted, Verbs verbs, uint8_t option,
                 TelnetOut &replies) {
  switch (side.state) {
  case TelnetQ::no:
    break;
  case TelnetQ::yes:
    side.state = TelnetQ::no;
    side.refused = side.refused || wanted;
    put_command(replies, verbs.refuse, option);
    break;
  case TelnetQ::want_no:
    if (side.opposite) {
      side.state = TelnetQ::want_yes;
      side.opposite = false;
      put_command(replies, verbs.agree, option);
    } else {
      side.state = TelnetQ::no;
    }
    break;
  case TelnetQ::want_yes:
    side.state = TelnetQ::no;
    side.opposite = false;
    side.refused = side.refused || wanted;
    break;
  }
}

// Asks for the option to be switched on.
void request_on(TelnetOptionSide &side, Verbs verbs, uint8_t option, TelnetOut &out) {
  switch (side.state) {
  case TelnetQ::no:
    side.state = TelnetQ::want_yes;
    put_command(out, verbs.agree, option);
    break;
  case TelnetQ::want_no:
    side.opposite = true;
    break;
  case TelnetQ::want_yes:
    side.opposite = false;
    break;
  case TelnetQ::yes:
    break;
  }
}

uint32_t big_endian(const uint8_t *bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

void answer(TelnetSession &s, LineSetting setting, uint32_t value) {
  ComSettingRecord &r = s.settings[static_cast<size_t>(setting)];
  r.answered = true;
  r.reported = value;
}

// The setting that a SET-CONTROL value belongs to; false for those we never ask for (BREAK,
// DTR) and for the query values.
bool control_setting(uint8_t value, LineSetting &setting) {
  switch (value) {
  case 1:
  case 2:
  case 3:
  case 17:
  case 19:
    setting = LineSetting::outbound_flow;
    return true;
  case 11:
  case 12:
    setting = LineSetting::rts;
    return true;
  case 14:
  case 15:
  case 16:
  case 18:
    setting = LineSetting::inbound_flow;
    return true;
  default:
    return false;
  }
}

// A COM-PORT-OPTION subnegotiation from the server: sb[1] is the command, then its value.
void com_port_answer(TelnetSession &s) {
  if (s.sb_count < 2) {
    ++s.protocol_errors;
    return;
  }
  const uint8_t command = s.sb[1];
  const uint8_t *value = s.sb.data() + 2;
  const int32_t length = s.sb_count - 2;
  if (command < com_port::server_offset) {
    return; // a client's command: not ours to answer
  }
  const auto expect = [&](int32_t size) {
    if (length != size) {
      ++s.protocol_errors;
      return false;
    }
    return true;
  };
  switch (command - com_port::server_offset) {
  case com_port::set_baudrate:
    if (expect(4)) {
      answer(s, LineSetting::baud_rate, big_endian(value));
    }
    break;
  case com_port::set_datasize:
    if (expect(1)) {
      answer(s, LineSetting::data_size, value[0]);
    }
    break;
  case com_port::set_parity:
    if (expect(1)) {
      answer(s, LineSetting::parity, value[0]);
    }
    break;
  case com_port::set_stopsize:
    if (expect(1)) {
      answer(s, LineSetting::stop_size, value[0]);
    }
    break;
  case com_port::set_control:
    if (expect(1)) {
      LineSetting setting{};
      if (control_setting(value[0], setting)) {
        answer(s, setting, value[0]);
      }
    }
    break;
  case com_port::purge_data:
    if (expect(1)) {
      answer(s, LineSetting::purge, value[0]);
    }
    break;
  case com_port::notify_linestate:
    if (expect(1)) {
      ++s.linestate_count;
      s.last_linestate = value[0];
      s.linestate_errors_seen |= static_cast<uint8_t>(value[0] & com_port::linestate_errors);
      s.linestate_error_count += (value[0] & com_port::linestate_errors) != 0 ? 1 : 0;
    }
    break;
  case com_port::notify_modemstate:
    if (expect(1)) {
      ++s.modemstate_count;
      s.last_modemstate = value[0];
    }
    break;
  case com_port::flowcontrol_suspend:
    s.flow_suspended = true;
    break;
  case com_port::flowcontrol_resume:
    s.flow_suspended = false;
    break;
  default:
    break; // SIGNATURE and the masks' answers tell us nothing we act on
  }
}

void end_subnegotiation(TelnetSession &s) {
  if (!s.sb_overflow && s.sb_count > 0 && s.sb[0] == opt_com_port) {
    com_port_answer(s);
  }
  s.state = TelnetDecoderState::data;
}

void sb_byte(TelnetSession &s, uint8_t byte) {
  if (s.sb_count < telnet_sb_capacity) {
    s.sb[static_cast<size_t>(s.sb_count++)] = byte;
  } else if (!s.sb_overflow) {
    s.sb_overflow = true;
    ++s.protocol_errors;
  }
}

// The byte after an IAC outside a subnegotiation; true when it is a data byte (IAC IAC).
bool after_iac(TelnetSession &s, uint8_t byte) {
  s.state = TelnetDecoderState::data;
  switch (byte) {
  case iac:
    return true;
  case will:
    s.state = TelnetDecoderState::will;
    break;
  case wont:
    s.state = TelnetDecoderState::wont;
    break;
  case do_:
    s.state = TelnetDecoderState::do_;
    break;
  case dont:
    s.state = TelnetDecoderState::dont;
    break;
  case sb:
    s.state = TelnetDecoderState::sb;
    s.sb_count = 0;
    s.sb_overflow = false;
    break;
  default:
    // NOP, GA, DM, BRK, ... and a stray SE carry nothing for a serial line; the commands begin
    // at EOF (236), and anything below follows no IAC in a Telnet stream.
    if (byte < 236) {
      ++s.protocol_errors;
    }
    break;
  }
  return false;
}

} // namespace

void telnet_init(TelnetSession &session) { session = TelnetSession{}; }

bool telnet_start(TelnetSession &session, TelnetOut &out) {
  constexpr int32_t most = 2 * reply_size * static_cast<int32_t>(std::size(wanted_options));
  if (telnet_out_capacity - out.count < most) {
    return false;
  }
  for (const WantedOption &w : wanted_options) {
    TelnetOption &o = session.options[w.option];
    if (w.by_us) {
      request_on(o.us, us_verbs, w.option, out);
    }
    if (w.of_him) {
      request_on(o.him, him_verbs, w.option, out);
    }
  }
  return true;
}

namespace {

void put_escaped(TelnetOut &out, uint8_t byte) {
  put(out, byte);
  if (byte == iac) {
    put(out, iac);
  }
}

// RFC 2217's values for the settings, in the order of their enumerations.
constexpr uint8_t parity_values[] = {com_port::parity_none, com_port::parity_odd,
                                     com_port::parity_even, com_port::parity_mark,
                                     com_port::parity_space};
constexpr uint8_t stop_size_values[] = {com_port::stopsize_1, com_port::stopsize_1_5,
                                        com_port::stopsize_2};
constexpr uint8_t outbound_flow_values[] = {com_port::control_no_flow_outbound,
                                            com_port::control_xon_xoff_outbound,
                                            com_port::control_hardware_outbound};
constexpr uint8_t inbound_flow_values[] = {com_port::control_no_flow_inbound,
                                           com_port::control_xon_xoff_inbound,
                                           com_port::control_hardware_inbound};

template <typename Enum, size_t n> uint32_t value_of(const uint8_t (&values)[n], Enum e) {
  return values[static_cast<size_t>(e)];
}

void put_com_bytes(TelnetOut &out, uint8_t command, uint32_t value, int32_t size) {
  put(out, iac);
  put(out, sb);
  put(out, opt_com_port);
  put(out, command);
  for (int32_t shift = (size - 1) * 8; shift >= 0; shift -= 8) {
    put_escaped(out, static_cast<uint8_t>(value >> shift));
  }
  put(out, iac);
  put(out, se);
}

void put_com_command(TelnetSession &s, TelnetOut &out, uint8_t command, LineSetting setting,
                     uint32_t value, int32_t size) {
  put_com_bytes(out, command, value, size);
  ComSettingRecord &r = s.settings[static_cast<size_t>(setting)];
  r.requested = true;
  r.wanted = value;
  r.answered = false;
}

} // namespace

bool telnet_com_port_setup(TelnetSession &session, const LineSettings &settings, TelnetOut &out) {
  // Nine commands of at most 6 bytes around a value of at most 4, each value byte doubled at
  // worst.
  constexpr int32_t most = 9 * (6 + 2 * 4);
  if (telnet_out_capacity - out.count < most) {
    return false;
  }
  using namespace com_port;
  // The line's errors are reported while a reply comes, so that it does not count. No setting
  // of the line: its answer is not waited for, and a server may report fewer kinds or none.
  put_com_bytes(out, set_linestate_mask, linestate_errors, 1);
  put_com_command(session, out, set_baudrate, LineSetting::baud_rate,
                  static_cast<uint32_t>(settings.baud), 4);
  put_com_command(session, out, set_datasize, LineSetting::data_size,
                  static_cast<uint32_t>(settings.data_bits), 1);
  put_com_command(session, out, set_parity, LineSetting::parity,
                  value_of(parity_values, settings.parity), 1);
  put_com_command(session, out, set_stopsize, LineSetting::stop_size,
                  value_of(stop_size_values, settings.stop_bits), 1);
  put_com_command(session, out, set_control, LineSetting::outbound_flow,
                  value_of(outbound_flow_values, settings.flow), 1);
  put_com_command(session, out, set_control, LineSetting::inbound_flow,
                  value_of(inbound_flow_values, settings.flow), 1);
  put_com_command(session, out, set_control, LineSetting::rts,
                  settings.rts ? control_rts_on : control_rts_off, 1);
  put_com_command(session, out, purge_data, LineSetting::purge, purge_both, 1);
  return true;
}

int32_t telnet_escape(const uint8_t *data, int32_t count, uint8_t *out, int32_t capacity,
                      int32_t &written) {
  int32_t taken = 0;
  written = 0;
  while (taken < count) {
    const int32_t size = data[taken] == iac ? 2 : 1;
    if (capacity - written < size) {
      break;
    }
    out[written++] = data[taken];
    if (size == 2) {
      out[written++] = iac;
    }
    ++taken;
  }
  return taken;
}

TelnetDecodeResult telnet_decode(TelnetSession &session, const uint8_t *bytes, int32_t count,
                                 uint8_t *data, int32_t data_capacity, TelnetOut &replies) {
  TelnetSession &s = session;
  TelnetDecodeResult result{0, 0};
  for (; result.consumed < count; ++result.consumed) {
    const uint8_t byte = bytes[result.consumed];
    const bool may_give_data = (s.state == TelnetDecoderState::data && byte != iac) ||
                               (s.state == TelnetDecoderState::iac && byte == iac);
    const bool may_reply =
        s.state == TelnetDecoderState::will || s.state == TelnetDecoderState::wont ||
        s.state == TelnetDecoderState::do_ || s.state == TelnetDecoderState::dont;
    if ((may_give_data && result.data >= data_capacity) ||
        (may_reply && telnet_out_capacity - replies.count < reply_size)) {
      break;
    }
    bool is_data = false;
    switch (s.state) {
    case TelnetDecoderState::data:
      if (byte == iac) {
        s.state = TelnetDecoderState::iac;
      } else {
        is_data = true;
      }
      break;
    case TelnetDecoderState::iac:
      is_data = after_iac(s, byte);
      break;
    case TelnetDecoderState::will:
      receive_on(s.options[byte].him, wanted_of_him(byte), him_verbs, byte, replies);
      s.state = TelnetDecoderState::data;
      break;
    case TelnetDecoderState::wont:
      receive_off(s.options[byte].him, wanted_of_him(byte), him_verbs, byte, replies);
      s.state = TelnetDecoderState::data;
      break;
    case TelnetDecoderState::do_:
      receive_on(s.options[byte].us, wanted_by_us(byte), us_verbs, byte, replies);
      s.state = TelnetDecoderState::data;
      break;
    case TelnetDecoderState::dont:
      receive_off(s.options[byte].us, wanted_by_us(byte), us_verbs, byte, replies);
      s.state = TelnetDecoderState::data;
      break;
    case TelnetDecoderState::sb:
      if (byte == iac) {
        s.state = TelnetDecoderState::sb_iac;
      } else {
        sb_byte(s, byte);
      }
      break;
    case TelnetDecoderState::sb_iac:
      if (byte == se) {
        end_subnegotiation(s);
      } else if (byte == iac) {
        sb_byte(s, iac);
        s.state = TelnetDecoderState::sb;
      } else {
        // A command inside a subnegotiation ends it unfinished; the command itself counts.
        ++s.protocol_errors;
        after_iac(s, byte);
      }
      break;
    }
    if (is_data) {
      data[result.data++] = byte;
    }
  }
  return result;
}

bool telnet_agreed(const TelnetSession &session) {
  return every_wanted_side(session,
                           [](const TelnetOptionSide &side) { return side.state == TelnetQ::yes; });
}

bool telnet_negotiation_settled(const TelnetSession &session) {
  return every_wanted_side(session, [](const TelnetOptionSide &side) {
    return side.state == TelnetQ::yes || side.state == TelnetQ::no;
  });
}

bool telnet_needed_option_refused(const TelnetSession &session) {
  for (const WantedOption &w : wanted_options) {
    const TelnetOption &o = session.options[w.option];
    if (w.needed && (o.us.refused || o.him.refused)) {
      return true;
    }
  }
  return false;
}

bool telnet_binary_refused(const TelnetSession &session) {
  const TelnetOption &o = session.options[opt_binary];
  return o.us.refused || o.him.refused;
}

bool telnet_com_port_refused(const TelnetSession &session) {
  return session.options[opt_com_port].us.refused;
}

bool telnet_line_error(const TelnetSession &session) { return session.linestate_errors_seen != 0; }

bool telnet_may_stay_unanswered(const TelnetSession &session, LineSetting setting) {
  // A server on a pseudo-terminal has no RTS line to report.
  if (setting == LineSetting::rts) {
    return true;
  }
  // RFC 2217's SET-CONTROL 1 is "no flow control (outbound/both)": a server that confirmed it
  // has switched flow control off both ways, and need not answer 14 (pyserial's PortManager
  // does not).
  const ComSettingRecord &out = session.settings[static_cast<size_t>(LineSetting::outbound_flow)];
  const ComSettingRecord &in = session.settings[static_cast<size_t>(LineSetting::inbound_flow)];
  return setting == LineSetting::inbound_flow && in.wanted == com_port::control_no_flow_inbound &&
         out.answered && out.wanted == com_port::control_no_flow_outbound &&
         out.reported == com_port::control_no_flow_outbound;
}

ComCheck telnet_check_confirmations(const TelnetSession &session) {
  ComCheck check{};
  for (int32_t i = 0; i < line_setting_count; ++i) {
    const auto setting = static_cast<LineSetting>(i);
    const ComSettingRecord &r = session.settings[static_cast<size_t>(i)];
    ComSettingCheck &c = check.settings[static_cast<size_t>(i)];
    if (!r.requested) {
      c.state = ComConfirmation::not_requested;
    } else if (!r.answered) {
      c.state = ComConfirmation::outstanding;
      if (!telnet_may_stay_unanswered(session, setting)) {
        ++check.outstanding;
      }
    } else if (r.reported != r.wanted) {
      c.state = ComConfirmation::different;
      ++check.different;
    } else {
      c.state = ComConfirmation::confirmed;
    }
  }
  return check;
}

uint8_t telnet_line_errors(uint8_t linestate) {
  uint8_t errors = 0;
  errors |= (linestate & 0x02) != 0 ? line_errors::overrun : 0;
  errors |= (linestate & 0x04) != 0 ? line_errors::parity : 0;
  errors |= (linestate & 0x08) != 0 ? line_errors::framing : 0;
  errors |= (linestate & 0x10) != 0 ? line_errors::break_ : 0;
  return errors;
}
