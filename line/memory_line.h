// A line in memory, for tests (as pyserial's loop://): what the program writes goes to a
// scripted peer in the process, which answers with bytes due at the times it chooses. Reads,
// waits and pauses keep the same time-outs as a real port, so that what runs over a line runs
// over this one unchanged, in milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "line/line.h"

// What the peer may do when bytes reach it: send bytes back, or end the line.
struct MemoryPeerControl {
  LineClock::time_point now; // when the bytes arrived
  struct Due {
    LineClock::time_point at;
    uint8_t byte;
  };
  std::vector<Due> *outgoing;
  LineClock::time_point *end_at;
  LineFailureKind *end_kind;
  std::vector<LineClock::time_point> *errors_at;
};

// Sends the bytes after the delay, all at once, or one every byte_time when it is given.
void memory_send(MemoryPeerControl &control, LineClock::duration delay, const uint8_t *bytes,
                 int32_t count, LineClock::duration byte_time = {});
// After the delay the line reports a line error (parity, framing, overrun, break), as a port or
// a device server does.
void memory_report_line_error(MemoryPeerControl &control, LineClock::duration delay);
// Ends the line after the delay as the kind says (line_down for a port, server_closed for a
// connection).
void memory_end(MemoryPeerControl &control, LineClock::duration delay, LineFailureKind kind);

struct MemoryPeer {
  // Called with each stretch of bytes the program writes, as it arrives.
  void (*receive)(void *context, const uint8_t *bytes, int32_t count, MemoryPeerControl &control);
  void *context;
  bool takes_nothing; // the line takes no byte: every write gives 0
  LineClock::duration latency;
  LineClock::duration hold_back;
  // The line ends this long after it opens as the kind says; none: it does not end by itself.
  LineFailureKind ends;
  LineClock::duration ends_after;
};

// An open line to the peer. greeting is sent greeting_after it opens (at once by default), all
// at once or one byte every byte_time, as a server's words on connecting or what it passes on
// a little later.
Line open_memory_line(const MemoryPeer &peer, const std::vector<uint8_t> &greeting = {},
                      LineClock::duration greeting_after = {}, LineClock::duration byte_time = {});
