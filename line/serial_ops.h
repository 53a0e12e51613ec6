// The local serial port's operations, defined by each platform's file (serial_posix.cpp,
// serial_win32.cpp) and gathered here into one table; for those two files only.
#pragma once

#include <cstdint>

#include "line/line.h"

int32_t serial_write(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent);
int32_t serial_bytes_waiting(Line &line);
int32_t serial_wait(Line &line, int32_t timeout_ms);
int32_t serial_read(Line &line, uint8_t *buffer, int32_t count);
bool serial_pause(Line &line, int32_t timeout_ms);
void serial_close(Line &line);

inline constexpr LineOps serial_ops{serial_write, serial_bytes_waiting, serial_wait,
                                    serial_read,  serial_pause,         serial_close};

// An open line over the platform's state, which serial_close releases.
inline Line serial_line(void *state) {
  Line line;
  line.ops = &serial_ops;
  line.state = state;
  return line;
}
