// One open connection to the ZAFT-1 over a serial port, 9600 baud 8N1, opened for one exchange
// and closed before the exchange's procedure returns. The line is binary-clean whatever another
// program left on the port: no flow control of any kind, no stripping, no replacement of bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct SerialLink {
#ifdef _WIN32
  void *handle; // the communications device's HANDLE
#else
  int fd;
#endif
};

// The link's time-outs: between two received bytes, and in total per byte plus a constant, for
// reading and for writing (milliseconds).
namespace link_timeout {
inline constexpr int32_t read_interval_ms = 100;
inline constexpr int32_t read_per_byte_ms = 10;
inline constexpr int32_t read_constant_ms = 100;
inline constexpr int32_t write_per_byte_ms = 100;
inline constexpr int32_t write_constant_ms = 10;
} // namespace link_timeout

// Opens and sets up the named port; nothing is left open when it fails, and error (when given)
// receives the system's reason. On Windows the name is a device name such as "COM1". Elsewhere
// "COMn" stands for /dev/ttyS(n-1) and a name holding a "/" is the device's path.
std::optional<SerialLink> open_link(const std::string &port, std::string *error = nullptr);
// Sends the bytes; gives the number written, 0 on failure.
int32_t write_link(SerialLink &link, const uint8_t *bytes, int32_t count);
// Received bytes waiting to be read; 0 when that cannot be told. Pending line errors are cleared.
int32_t bytes_waiting(SerialLink &link);
// Waits until received bytes are waiting or timeout_ms have passed; true when bytes are waiting.
// It returns within about a millisecond of a byte's arrival and keeps no processor busy.
bool wait_link(SerialLink &link, int32_t timeout_ms);
// Takes up to count bytes into the buffer; gives the number read, 0 on failure or when none came.
int32_t read_link(SerialLink &link, uint8_t *buffer, int32_t count);
void close_link(SerialLink &link);

// Every byte written to and read from a link, with the time since the hook was set; off (null)
// by default. For a support trace of an exchange.
enum class TraceDirection { written, read };
using LinkTrace = void (*)(void *context, TraceDirection direction, const uint8_t *bytes,
                           int32_t count, double milliseconds);
void set_link_trace(LinkTrace trace, void *context);
// Called by the platform's link for each write and read that moved bytes.
void trace_link_bytes(TraceDirection direction, const uint8_t *bytes, int32_t count);

// The monotonic clock of the exchanges' deadlines and of the trace, and a pause of the calling
// thread. On Windows they are the system's performance counter and Sleep: steady_clock and
// this_thread::sleep_for would bring the POSIX thread emulation and the exception runtime into
// the program.
struct LinkClock {
  using rep = int64_t;
  using period = std::micro;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<LinkClock>;
  static constexpr bool is_steady = true;
  static time_point now();
};
void pause_link(std::chrono::milliseconds duration);
