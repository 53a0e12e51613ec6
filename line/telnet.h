// Telnet for a serial device server: the client's side of the negotiation (RFC 854, 855, 856,
// 858, with RFC 1143's Q method) and of the COM port control option (RFC 2217). No I/O: bytes
// from the server go through telnet_decode, bytes to it come from the telnet_* encoders, and
// the session record holds what the two sides agreed and what the server confirmed.
#pragma once

#include <array>
#include <cstdint>

#include "line/line_settings.h"
#include "line/trace.h"

namespace telnet {
inline constexpr uint8_t se = 240;
inline constexpr uint8_t nop = 241;
inline constexpr uint8_t ga = 249;
inline constexpr uint8_t sb = 250;
inline constexpr uint8_t will = 251;
inline constexpr uint8_t wont = 252;
inline constexpr uint8_t do_ = 253;
inline constexpr uint8_t dont = 254;
inline constexpr uint8_t iac = 255;

inline constexpr uint8_t opt_binary = 0;
inline constexpr uint8_t opt_echo = 1;
inline constexpr uint8_t opt_sga = 3;
inline constexpr uint8_t opt_terminal_type = 24;
inline constexpr uint8_t opt_com_port = 44;
} // namespace telnet

// RFC 2217's commands; the server answers each with the command's code plus 100.
namespace com_port {
inline constexpr uint8_t signature = 0;
inline constexpr uint8_t set_baudrate = 1;
inline constexpr uint8_t set_datasize = 2;
inline constexpr uint8_t set_parity = 3;
inline constexpr uint8_t set_stopsize = 4;
inline constexpr uint8_t set_control = 5;
inline constexpr uint8_t notify_linestate = 6;
inline constexpr uint8_t notify_modemstate = 7;
inline constexpr uint8_t flowcontrol_suspend = 8;
inline constexpr uint8_t flowcontrol_resume = 9;
inline constexpr uint8_t set_linestate_mask = 10;
inline constexpr uint8_t set_modemstate_mask = 11;
inline constexpr uint8_t purge_data = 12;
inline constexpr uint8_t server_offset = 100;

inline constexpr uint8_t parity_none = 1;
inline constexpr uint8_t parity_odd = 2;
inline constexpr uint8_t parity_even = 3;
inline constexpr uint8_t parity_mark = 4;
inline constexpr uint8_t parity_space = 5;
inline constexpr uint8_t stopsize_1 = 1;
inline constexpr uint8_t stopsize_2 = 2;
inline constexpr uint8_t stopsize_1_5 = 3;
inline constexpr uint8_t control_no_flow_outbound = 1;
inline constexpr uint8_t control_xon_xoff_outbound = 2;
inline constexpr uint8_t control_hardware_outbound = 3;
inline constexpr uint8_t control_rts_on = 11;
inline constexpr uint8_t control_rts_off = 12;
inline constexpr uint8_t control_no_flow_inbound = 14;
inline constexpr uint8_t control_xon_xoff_inbound = 15;
inline constexpr uint8_t control_hardware_inbound = 16;
inline constexpr uint8_t purge_both = 3;

// The line state's error bits: overrun, parity, framing, break.
inline constexpr uint8_t linestate_errors = 0x02 | 0x04 | 0x08 | 0x10;
} // namespace com_port

// One side of an option as RFC 1143 keeps it: the state and its queue bit.
enum class TelnetQ : uint8_t { no, yes, want_no, want_yes };
struct TelnetOptionSide {
  TelnetQ state;
  bool opposite; // the queue: the other request is to follow once this one is answered
  bool refused;  // the server declined it, or took it back, after we wanted it
};
struct TelnetOption {
  TelnetOptionSide us;  // we perform it (WILL / WONT from us)
  TelnetOptionSide him; // the server performs it (DO / DONT from us)
};

enum class TelnetDecoderState : uint8_t {
  data,
  iac,    // after IAC
  will,   // after IAC WILL: the option follows
  wont,   // after IAC WONT
  do_,    // after IAC DO
  dont,   // after IAC DONT
  sb,     // inside a subnegotiation
  sb_iac, // after IAC inside a subnegotiation
};

struct ComSettingRecord {
  bool requested;
  uint32_t wanted;
  bool answered;
  uint32_t reported; // the server's last answer
};

inline constexpr int32_t telnet_sb_capacity = 64;
inline constexpr int32_t telnet_out_capacity = 256;

// Bytes for the server, appended by the decoder (its replies) and the encoders.
struct TelnetOut {
  std::array<uint8_t, telnet_out_capacity> bytes;
  int32_t count;
};

struct TelnetSession {
  std::array<TelnetOption, 256> options;
  TelnetDecoderState state;
  std::array<uint8_t, telnet_sb_capacity> sb; // the subnegotiation's option and its bytes
  int32_t sb_count;
  bool sb_overflow; // the subnegotiation did not fit: the rest is dropped up to its IAC SE
  std::array<ComSettingRecord, line_setting_count> settings;
  // NOTIFY-LINESTATE and NOTIFY-MODEMSTATE, kept for a trace.
  int32_t linestate_count;
  uint8_t last_linestate;
  uint8_t linestate_errors_seen; // the error bits of every line state reported, together
  int32_t linestate_error_count; // the line states reported with an error bit
  int32_t modemstate_count;
  uint8_t last_modemstate;
  bool flow_suspended; // the server asked us to stop sending (FLOWCONTROL-SUSPEND)
  // Malformed input: a subnegotiation longer than the buffer or broken by a command, a COM port
  // answer of the wrong length, or an IAC before a byte that is no command (not Telnet at all).
  // Counted; decoding goes on.
  int32_t protocol_errors;
};

// A fresh session: every option off, the decoder in the data state.
void telnet_init(TelnetSession &session);

// Appends the opening negotiation: WILL and DO BINARY, WILL and DO SUPPRESS-GO-AHEAD, WILL
// COM-PORT-OPTION. False (nothing appended) when out has no room.
bool telnet_start(TelnetSession &session, TelnetOut &out);
// Appends the COM port set-up for the settings (baud rate, data bits, parity, stop bits, flow
// control each way, RTS) and the purge of both of the server's buffers; each is recorded as
// requested. False (nothing appended) when out has no room.
bool telnet_com_port_setup(TelnetSession &session, const LineSettings &settings, TelnetOut &out);
// Copies data for the server into out with every 0xFF doubled, as far as it fits (never half a
// pair); gives the number of data bytes taken.
int32_t telnet_escape(const uint8_t *data, int32_t count, uint8_t *out, int32_t capacity,
                      int32_t &written);

struct TelnetDecodeResult {
  int32_t consumed; // bytes of input taken
  int32_t data;     // data bytes written into the caller's buffer
};
// Takes bytes from the server one at a time: data bytes into data (IAC IAC as one 0xFF),
// commands out of the data, replies to the negotiation appended to replies, COM port answers
// into the session. Stops early when data is full or replies has less room than one reply;
// the caller empties them and passes the rest.
TelnetDecodeResult telnet_decode(TelnetSession &session, const uint8_t *bytes, int32_t count,
                                 uint8_t *data, int32_t data_capacity, TelnetOut &replies);

// The negotiation's outcome.
bool telnet_agreed(const TelnetSession &session); // every wanted option is on, both ways
// No option that we asked for awaits its answer any more (SUPPRESS-GO-AHEAD may have been
// refused: a binary line does without it).
bool telnet_negotiation_settled(const TelnetSession &session);
// The server refused BINARY (either way) or COM-PORT-OPTION: frames cannot pass unchanged, or
// the line cannot be set.
bool telnet_binary_refused(const TelnetSession &session);
bool telnet_com_port_refused(const TelnetSession &session);
// Either of them.
bool telnet_needed_option_refused(const TelnetSession &session);
bool telnet_line_error(const TelnetSession &session); // a line state with an error bit came

enum class ComConfirmation : uint8_t { not_requested, outstanding, confirmed, different };
struct ComSettingCheck {
  ComConfirmation state;
};
struct ComCheck {
  std::array<ComSettingCheck, line_setting_count> settings;
  int32_t outstanding; // not counting those a server may leave unanswered
  int32_t different;
};
// What the server confirmed of the settings requested.
ComCheck telnet_check_confirmations(const TelnetSession &session);
// Whether a server may leave the setting unconfirmed: RTS, which a server on a pseudo-terminal
// cannot report, and no inbound flow control once "none, both ways" is confirmed.
bool telnet_may_stay_unanswered(const TelnetSession &session, LineSetting setting);

// A line state's error bits as the line's own (line_errors in line/trace.h).
uint8_t telnet_line_errors(uint8_t linestate);
