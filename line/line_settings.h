// A serial line's settings as data: every realisation of a line applies them in its own way (a
// local port through termios or the DCB, a port on a device server through RFC 2217's commands).
#pragma once

#include <cstdint>

#include "line/clock.h"

enum class Parity : uint8_t { none, odd, even, mark, space };
enum class StopBits : uint8_t { one, one_and_a_half, two };
enum class FlowControl : uint8_t { none, xon_xoff, rts_cts };

struct LineSettings {
  int32_t baud;
  int32_t data_bits; // 5 to 8
  Parity parity;
  StopBits stop_bits;
  FlowControl flow; // both ways
  bool rts;         // the RTS line held on (true) or off
};

// The settings that a device server confirms, one by one, and the purge of its buffers.
enum class LineSetting : uint8_t {
  baud_rate,
  data_size,
  parity,
  stop_size,
  outbound_flow,
  inbound_flow,
  rts,
  purge,
};
inline constexpr int32_t line_setting_count = 8;

// How long count bytes take on the line: a start bit, the data bits, the parity bit and the stop
// bits each.
LineClock::duration line_time(const LineSettings &settings, int32_t count);
