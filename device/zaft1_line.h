// What the ZAFT-1's serial line is: 9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control (records hold 0x11 and 0x13), RTS held off.
#pragma once

#include "line/line_settings.h"

inline constexpr LineSettings zaft1_line{9600, 8, Parity::none, StopBits::one, FlowControl::none,
                                         false};
