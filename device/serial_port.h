// The local serial port's realisation of the link, one for each platform (serial_posix.cpp,
// serial_win32.cpp); the transfers reach it only through the link's functions in serial.h.
#pragma once

#include <cstdint>

#include "device/serial.h"

int32_t serial_write(SerialLink &link, const uint8_t *bytes, int32_t count);
int32_t serial_bytes_waiting(SerialLink &link);
int32_t serial_wait(SerialLink &link, int32_t timeout_ms);
int32_t serial_read(SerialLink &link, uint8_t *buffer, int32_t count);
bool serial_pause(SerialLink &link, int32_t timeout_ms);
void serial_close(SerialLink &link);

inline constexpr LinkOps serial_ops{serial_write, serial_bytes_waiting, serial_wait,
                                    serial_read,  serial_pause,         serial_close};
