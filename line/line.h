// One open line to a device: a local serial port, a port on a device server, or a line in
// memory. The code above calls it only through the functions below, which go through the
// realisation's table of operations, so that it never knows which line it talks to.
#pragma once

#include <cstdint>
#include <string>

#include "line/clock.h"
#include "line/line_settings.h"
#include "line/trace.h"

// What an operation gives when the line itself has failed (a hang-up, an adapter pulled out, a
// connection closed, an error of the system), as against 0, which means that nothing came.
inline constexpr int32_t line_broken = -1;

// Why a line did not open, or failed while open. The facts only; the front ends word them.
enum class LineFailureKind : uint8_t {
  none,
  // A local port. system_code and system_reason say why.
  port_busy,    // another program holds it
  port_refused, // no such port, no permission, its state cannot be set
  // Reaching a device server; peer names it.
  no_network,         // the system starts no network connections
  bad_address,        // address_problem: the name is no network address
  no_such_host,       // peer: the host as named
  lookup_timed_out,   // peer: the host as named; its lookup did not end within timeout_ms
  connection_refused, // nobody listens there
  connect_timed_out,  // timeout_ms
  connect_failed,     // system_reason
  no_descriptor,      // system_code; limit: the files the program may hold open, 0 if not known
  // Setting up the connection.
  server_busy,            // server_text: the server says another client holds its device
  closed_before_exchange, // server_text: what the server said before it closed, if anything
  binary_refused,         // Telnet BINARY refused: frames would not pass unchanged
  com_port_refused,       // COM-PORT-OPTION refused: the line cannot be set
  no_negotiation,         // no answer to the negotiation within timeout_ms
  not_telnet_server,      // data instead of a negotiation
  telnet_on_raw_port,     // a raw connection's server negotiates Telnet
  setting_different,      // setting: the server reports got instead of asked
  setting_unconfirmed,    // setting: asked was not confirmed within timeout_ms
  // While the line is open.
  line_down,               // the port failed or hung up
  server_closed,           // the server closed the connection
  connection_broken,       // an error of the connection
  server_takes_nothing,    // the server took no more bytes
  subnegotiation_too_long, // longer than limit bytes
  not_telnet,              // a byte after IAC that is no command
};

// What is wrong with a name meant as a network port (rfc2217://HOST:PORT, socket://HOST:PORT).
enum class NetAddressProblem : uint8_t {
  none,
  not_an_address,    // no scheme:// at all
  unknown_scheme,    // part: the scheme
  ipv6_unclosed,     // "[" without "]"
  ipv6_invalid,      // part: the address
  ipv6_without_port, // "]" not followed by ":PORT"
  ipv6_without_brackets,
  invalid_host, // part: the host
  no_host,
  no_port,
  port_out_of_range,
  after_port, // part: what follows the port
};

// The group that a local device belongs to, for a user it refuses.
struct DeviceGroup {
  bool known;          // whether the device could be looked at
  int32_t id;          // the group's number
  bool may_read_write; // whether members of the group may read and write the device
};

struct LineFailure {
  LineFailureKind kind;
  int32_t system_code;       // errno, or Windows' GetLastError; 0 when the system gave none
  std::string system_reason; // the system's own words for it
  std::string peer;          // "HOST:PORT" of a device server, or the host as named
  std::string server_text;   // what a device server said, printable
  LineSetting setting;
  uint32_t asked; // a setting's value as RFC 2217 writes it
  uint32_t got;
  int32_t timeout_ms;
  int32_t limit;
  DeviceGroup group; // natively, of a local port that refused access
  NetAddressProblem address_problem;
  std::string address_part;
};

// Whether the failure means that someone else holds the device.
bool failure_is_busy(const LineFailure &failure);

struct Line;

// What a device server still passes on after its purge came before it (ser2net forwards what it
// had read from the device up to 20 ms later): no reply counts until the line has been quiet
// for quiet since quiet_since. A quiet of zero: nothing to settle (a local port, a line settled).
struct LineSettle {
  LineClock::duration quiet{};
  LineClock::time_point quiet_since{};
  int32_t timeout_ms = 0; // the longest it waits for the quiet
};

// One realisation's operations. write gives the number written (fewer than count when the line
// stopped taking bytes for the write time-out) or line_broken, and sets sent to what left either
// way; close releases the realisation's state.
struct LineOps {
  int32_t (*write)(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent);
  int32_t (*bytes_waiting)(Line &line);
  int32_t (*wait)(Line &line, int32_t timeout_ms);
  int32_t (*read)(Line &line, uint8_t *buffer, int32_t count);
  bool (*pause)(Line &line, int32_t timeout_ms);
  void (*close)(Line &line);
};

// An open line, or, when ops is null, none: then failure says why it did not open. The handle
// owns its realisation's state and closes the line when it goes; it moves but is never copied.
struct Line {
  const LineOps *ops = nullptr;
  void *state = nullptr; // the realisation's own, reached only by its operations
  // How long bytes take beyond their line time to reach the device and its answer to come back:
  // 0 for a local port, the round trip for a port on a device server.
  LineClock::duration latency{};
  // How long the line may hold received bytes back before it passes them on, so that a reply
  // arriving in blocks looks quiet in between: 0 for a local port; a device server collects a
  // block (ser2net 64 bytes, 67 ms at 9600 baud) or waits for a pause before it sends.
  LineClock::duration hold_back{};
  // Bytes that arrive after the line is set up but before its first write are dropped: a device
  // server may pass on what it read from the device before it purged its buffers.
  bool drop_before_first_write = false;
  bool written = false;
  // The latency is only the connect's, which may have ended at a tunnel or relay near by (a raw
  // connection to a device server, no round trip stated): a whole reply that comes after its
  // window teaches the path's round trip, counted from answer_due_from, when the far end can
  // have had the last frame written. Cleared once a reply came within its window, or was learnt
  // from.
  bool round_trip_unknown = false;
  LineClock::time_point answer_due_from{};
  // How much later than its least round trip an answer, or a part of one, has been seen to come
  // on this path: the waits for a reply and for its rest allow for it.
  LineClock::duration jitter{};
  // The least time an answer has taken on this line beyond its request's line time (the path's
  // round trip with the device's and the server's own time in it), once one came.
  LineClock::duration least_answer{};
  bool answered = false;
  // When the last byte came of a reply whose rest the line then held back for longer than was
  // allowed ({} when none was cut short): what comes later says how long it held back.
  LineClock::time_point cut_at{};
  LineSettle settle{};
  // The line errors (parity, framing, overrun, break) that the port or its device server has
  // reported since the line opened: a reply that came meanwhile does not count.
  int32_t errors_reported = 0;
  LineTrace *trace = nullptr; // where the bytes moved are recorded; null: nowhere
  LineFailure failure{};

  Line() = default;
  Line(const Line &) = delete;
  Line &operator=(const Line &) = delete;
  Line(Line &&other) noexcept;
  Line &operator=(Line &&other) noexcept;
  ~Line();
};

bool line_is_open(const Line &line);
// A spread between two answers of one kind is the path's jitter, as far as they show it; a
// spread larger than the round trip itself is a slow beginning, not the path (and a local port,
// without one, has none).
void line_allow_jitter(Line &line, LineClock::duration spread);
// An answer that took this long beyond its request's line time: its spread above the least one
// seen on the line.
void line_note_answer(Line &line, LineClock::duration took);
// The failure is kept when the line has one already: the first reason is the true one.
void fail_line(Line &line, const LineFailure &failure);
void fail_line(Line &line, LineFailureKind kind);
// A line that did not open, for the reason given.
Line failed_line(const LineFailure &failure);

// Drops every byte waiting to be read, noting the count in the trace; false when the line is
// not open or fails. A line with drop_before_first_write does so before its first write.
bool line_drop_waiting(Line &line);
// Before an exchange's first write, the line settles: frame_time is how long the frame keeps the
// device from answering (its line time). What arrived is dropped; when the frame outlasts the
// quiet still owed, the quiet is kept while the frame travels and the call gives the time until
// which line_settle_after_write drops what comes; otherwise it waits for the quiet here, dropping
// what comes, and gives now. A settled line gives now at once.
LineClock::time_point line_settle_before_write(Line &line, LineClock::duration frame_time);
// After the exchange's write: drops what comes until until, then, when the line was not quiet
// long enough by then (a device still sending an old reply), waits for the quiet, dropping what
// comes, the answer too if it began. False when the line has failed.
bool line_settle_after_write(Line &line, LineClock::time_point until);
// Sends the bytes; gives the number written, fewer than count when the line stopped taking them
// for the write time-out, or line_broken.
int32_t line_write(Line &line, const uint8_t *bytes, int32_t count);
// Received bytes waiting to be read, or line_broken. Pending line errors are cleared.
int32_t line_bytes_waiting(Line &line);
// Waits until received bytes are waiting or timeout_ms have passed: gives the number waiting, 0
// after the time-out, or line_broken at once when the line fails. It returns within about a
// millisecond of a byte's arrival and keeps no processor busy.
int32_t line_wait(Line &line, int32_t timeout_ms);
// Takes up to count bytes into the buffer; gives the number read (0 when none came) or
// line_broken.
int32_t line_read(Line &line, uint8_t *buffer, int32_t count);
// Lets timeout_ms pass without taking a byte; false as soon as the line fails meanwhile.
bool line_pause(Line &line, int32_t timeout_ms);
// Closes at once; a closed line stays closed.
void line_close(Line &line);

// The time-outs of a line: between two received bytes, and in total per byte plus a constant,
// for reading and for writing (milliseconds). A port that takes nothing ends a write after
// about twice its line time at 9600 baud plus a second.
namespace line_timeout {
inline constexpr int32_t read_interval_ms = 100;
inline constexpr int32_t read_per_byte_ms = 10;
inline constexpr int32_t read_constant_ms = 100;
inline constexpr int32_t write_per_byte_ms = 2;
inline constexpr int32_t write_constant_ms = 1000;
} // namespace line_timeout

// When a write, or a read, of count bytes begun now gives up by those time-outs.
LineClock::time_point write_deadline(int32_t count);
LineClock::time_point read_deadline(int32_t count);
// How long a read with got bytes so far waits for more: until its deadline, and no longer than
// the interval between two bytes once one has come.
int32_t read_wait_ms(LineClock::time_point deadline, int32_t got);

// How a front end opens the lines of its port names, with the line's settings. Each wait while a
// connection is set up is bounded by setup_timeout_ms; round_trip_ms is the least round trip a
// line allows for (what a user states for a path that cannot be measured), 0 for none.
struct LineOpener {
  Line (*open)(const std::string &port, const LineSettings &settings, int32_t setup_timeout_ms,
               int32_t round_trip_ms);
  int32_t setup_timeout_ms;
  int32_t round_trip_ms;
};
