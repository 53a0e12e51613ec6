// One open connection to the ZAFT-1 over a serial port, 9600 baud 8N1, opened for one exchange
// and closed before the exchange's procedure returns. The line is binary-clean whatever another
// program left on the port: no flow control of any kind, no stripping, no replacement of bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

struct LinkTraceLog;
struct NetLinkState;
struct SerialLink;

// The monotonic clock of the exchanges' deadlines and of the trace. On Windows it is the
// system's performance counter: steady_clock would bring the POSIX thread emulation and the
// exception runtime into the program.
struct LinkClock {
  using rep = int64_t;
  using period = std::micro;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<LinkClock>;
  static constexpr bool is_steady = true;
  static time_point now();
};
// Whole milliseconds from now until the deadline, 0 once it has passed.
int32_t ms_until(LinkClock::time_point deadline);
// The deadline ms milliseconds from now (now itself for ms of 0 or less).
LinkClock::time_point deadline_in(int32_t ms);
// How long count bytes take on the line: ten bit times each at 9600 baud.
LinkClock::duration line_time(int32_t count);

// One realisation of the link below the transfers, which call it only through the functions
// below: a local serial port is one; others (a port on a device server) can stand beside it.
struct LinkOps {
  int32_t (*write)(SerialLink &link, const uint8_t *bytes, int32_t count);
  int32_t (*bytes_waiting)(SerialLink &link);
  int32_t (*wait)(SerialLink &link, int32_t timeout_ms);
  int32_t (*read)(SerialLink &link, uint8_t *buffer, int32_t count);
  bool (*pause)(SerialLink &link, int32_t timeout_ms);
  void (*close)(SerialLink &link);
};

struct SerialLink {
  const LinkOps *ops;
#ifdef _WIN32
  void *handle; // the communications device's HANDLE
#else
  int fd;
#endif
  LinkTraceLog *trace; // where the bytes moved are recorded; null: nowhere
  // How long bytes take beyond their line time to reach the device and its answer to come back:
  // 0 for a local port, the round trip for a port on a device server.
  LinkClock::duration latency;
  // How long the link may hold received bytes back before it passes them on, so that a reply
  // arriving in blocks looks quiet in between: 0 for a local port; a device server collects a
  // block (ser2net 64 bytes, 67 ms at 9600 baud) or waits for a pause before it sends.
  LinkClock::duration hold_back;
  // Why the line failed, in German, when the link knows more than that it failed; else empty.
  std::string failure;
  NetLinkState *net; // a network link's own state; null for a local port
};

// What a link operation gives when the line itself has failed (a hang-up, an adapter pulled out,
// an error of the system), as against 0, which means that nothing came.
inline constexpr int32_t link_failed = -1;

// The link's time-outs: between two received bytes, and in total per byte plus a constant, for
// reading and for writing (milliseconds). A port that takes nothing ends a write after about
// twice its line time at 9600 baud plus a second.
namespace link_timeout {
inline constexpr int32_t read_interval_ms = 100;
inline constexpr int32_t read_per_byte_ms = 10;
inline constexpr int32_t read_constant_ms = 100;
inline constexpr int32_t write_per_byte_ms = 2;
inline constexpr int32_t write_constant_ms = 1000;
} // namespace link_timeout

// When a write, or a read, of count bytes begun now gives up by those time-outs.
LinkClock::time_point write_deadline(int32_t count);
LinkClock::time_point read_deadline(int32_t count);
// How long a read with got bytes so far waits for more: until its deadline, and no longer than
// the interval between two bytes once one has come.
int32_t read_wait_ms(LinkClock::time_point deadline, int32_t got);

// Why a port did not open: whether another program holds it, the system's error code (errno,
// or Windows' GetLastError) and its reason in the system's words; code 0 when the reason is the
// program's own German text.
struct LinkOpenError {
  bool busy;
  int32_t code;
  std::string reason;
};

// How an exchange opens its port. The window opens local serial ports only (open_link); the
// command line also reaches ports on device servers.
struct LinkOpener {
  std::optional<SerialLink> (*open)(const std::string &port, int32_t setup_timeout_ms,
                                    LinkOpenError *error);
  int32_t setup_timeout_ms; // the bound of each wait while a connection is set up
};

// Opens and sets up the named port and discards whatever both its queues held, so that nothing
// of an earlier exchange is read as this one's. Nothing is left open when it fails. On Windows
// the name is a device name such as "COM1". Elsewhere "COMn" stands for /dev/ttyS(n-1), a name
// holding a "/" is the device's path, and the device is held exclusively while it is open.
std::optional<SerialLink> open_link(const std::string &port, LinkOpenError *error = nullptr);
// Sends the bytes; gives the number written, fewer than count when the port stopped taking them
// for the write time-out, or link_failed.
int32_t write_link(SerialLink &link, const uint8_t *bytes, int32_t count);
// Received bytes waiting to be read, or link_failed. Pending line errors are cleared.
int32_t bytes_waiting(SerialLink &link);
// Waits until received bytes are waiting or timeout_ms have passed: gives the number waiting, 0
// after the time-out, or link_failed at once when the line fails. It returns within about a
// millisecond of a byte's arrival and keeps no processor busy.
int32_t wait_link(SerialLink &link, int32_t timeout_ms);
// Takes up to count bytes into the buffer; gives the number read (0 when none came) or
// link_failed.
int32_t read_link(SerialLink &link, uint8_t *buffer, int32_t count);
// Lets timeout_ms pass without taking a byte; false as soon as the line fails meanwhile.
bool pause_link(SerialLink &link, int32_t timeout_ms);
void close_link(SerialLink &link);

// The device that a port name opens: natively its path (COMn is /dev/ttyS(n-1); "" for a name
// that names no port), on Windows "\\.\" and the name as far as it is used.
std::string port_device_path(const std::string &port);
// A text that two names of one device share (a link to it, "COMn" beside its device path, other
// letter cases of a COM name), for telling that two ports are one.
std::string port_identity(const std::string &port);

// A support trace of an exchange: every stretch of bytes written to and read from its link, with
// the time since start. Recording is all a link does with it (no output, no lock), so that a
// trace never holds the line; what does not fit is counted as lost.
// A note is a text of the link's own (a line error a device server reported), not bytes moved.
enum class TraceDirection { written, read, note };
struct LinkTraceEntry {
  TraceDirection direction;
  int32_t offset; // into bytes
  int32_t count;
  double milliseconds;
};
inline constexpr int32_t trace_byte_capacity = 16384;
inline constexpr int32_t trace_entry_capacity = 1024;
struct LinkTraceLog {
  LinkClock::time_point start;
  std::array<uint8_t, trace_byte_capacity> bytes;
  std::array<LinkTraceEntry, trace_entry_capacity> entries;
  int32_t byte_count;
  int32_t entry_count;
  int32_t lost_bytes;
};
// Called by the platform's link for each write and read that moved bytes, and for its notes.
void trace_link_bytes(SerialLink &link, TraceDirection direction, const uint8_t *bytes,
                      int32_t count);
void trace_link_note(SerialLink &link, const std::string &text);
