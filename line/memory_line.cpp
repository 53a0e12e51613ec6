/*
 * Plays a scripted peer in the process behind the operations table of a line. Nothing runs in the
 * background: the peer's code runs inside memory_write and leaves bytes, line errors and an end in
 * MemoryState, each with the time it is due, and the operations compare those times with the clock
 * when they are called. Waiting and reading go through the shared loops, which look, sleep until
 * the next due time and look again. The order of outgoing by due time carries the rest.
 */
#include "line/memory_line.h"

#include <algorithm>

#include "line/line_loops.h"

namespace {

struct MemoryState {
  MemoryPeer peer;
  std::vector<MemoryPeerControl::Due> outgoing; // in the order they are due
  LineClock::time_point end_at;
  LineFailureKind end_kind;
  std::vector<LineClock::time_point> errors_at; // line errors still to be reported
};

MemoryState &state(Line &line) { return *static_cast<MemoryState *>(line.state); }

// Every operation looks first whether the line has ended, and takes in the line errors due.
bool ended(Line &line) {
  MemoryState &s = state(line);
  const auto now = LineClock::now();
  // Errors need no order, as the whole list is searched; each one due is counted once and then
  // removed.
  const auto due = std::remove_if(s.errors_at.begin(), s.errors_at.end(),
                                  [&](LineClock::time_point at) { return at <= now; });
  line.errors_reported += static_cast<int32_t>(s.errors_at.end() - due);
  s.errors_at.erase(due, s.errors_at.end());
  if (s.end_kind != LineFailureKind::none && LineClock::now() >= s.end_at) {
    // The failure stays in the line, so every later call finds it ended too. Bytes already due but
    // not yet read can no longer be taken.
    fail_line(line, s.end_kind);
  }
  return line.failure.kind != LineFailureKind::none;
}

// Counts up to the first byte not yet due, which is right only while outgoing is sorted by time.
int32_t due_count(const MemoryState &s) {
  const auto now = LineClock::now();
  return static_cast<int32_t>(
      std::find_if(s.outgoing.begin(), s.outgoing.end(),
                   [&](const MemoryPeerControl::Due &d) { return d.at > now; }) -
      s.outgoing.begin());
}

// Sleeps until the next byte is due or the line ends, at most until the deadline.
void sleep_until_next(const MemoryState &s, LineClock::time_point deadline) {
  auto next = deadline;
  if (!s.outgoing.empty()) {
    next = std::min(next, s.outgoing.front().at);
  }
  if (s.end_kind != LineFailureKind::none) {
    next = std::min(next, s.end_at);
  }
  // At least 1 ms, so that a due time already reached does not make the caller's loop spin.
  line_sleep(std::max(1, ms_until(next)));
}

int32_t memory_write(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent) {
  sent = 0;
  if (ended(line)) {
    return line_broken;
  }
  MemoryState &s = state(line);
  if (s.peer.takes_nothing) {
    return 0;
  }
  MemoryPeerControl control{LineClock::now(), &s.outgoing, &s.end_at, &s.end_kind, &s.errors_at};
  s.peer.receive(s.peer.context, bytes, count, control);
  // The peer appends in any order. A stable sort keeps bytes due at the same moment in the order
  // they were sent.
  std::stable_sort(s.outgoing.begin(), s.outgoing.end(),
                   [](const auto &a, const auto &b) { return a.at < b.at; });
  sent = count;
  return count;
}

int32_t memory_bytes_waiting(Line &line) {
  return ended(line) ? line_broken : due_count(state(line));
}

bool sleep_a_little(Line &line, int32_t timeout_ms) {
  sleep_until_next(state(line), deadline_in(timeout_ms));
  // An end reached during the sleep is found by the next look, not here.
  return true;
}

int32_t memory_wait(Line &line, int32_t timeout_ms) {
  return wait_by_looking(line, timeout_ms, memory_bytes_waiting, sleep_a_little);
}

int32_t take_due(Line &line, uint8_t *buffer, int32_t count) {
  const int32_t waiting = memory_bytes_waiting(line);
  if (waiting == line_broken) {
    return line_broken;
  }
  MemoryState &s = state(line);
  // With 5 bytes due and 3 asked for, 3 are given and 2 stay for the next read.
  const int32_t n = std::min(waiting, count);
  for (int32_t i = 0; i < n; ++i) {
    buffer[i] = s.outgoing[static_cast<size_t>(i)].byte;
  }
  s.outgoing.erase(s.outgoing.begin(), s.outgoing.begin() + n);
  return n;
}

int32_t memory_read(Line &line, uint8_t *buffer, int32_t count) {
  return read_by_taking(line, buffer, count, take_due, memory_wait);
}

bool memory_pause(Line &line, int32_t timeout_ms) {
  const auto deadline = deadline_in(timeout_ms);
  while (!ended(line) && ms_until(deadline) > 0) {
    MemoryState &s = state(line);
    // With 100 ms to pause and the end due in 30, it sleeps about 30 ms and then gives false.
    // Bytes falling due meanwhile stay in outgoing.
    line_sleep(s.end_kind != LineFailureKind::none
                   ? std::max(1, std::min(ms_until(deadline), ms_until(s.end_at)))
                   : ms_until(deadline));
  }
  return !ended(line);
}

void memory_close(Line &line) { delete static_cast<MemoryState *>(line.state); }

constexpr LineOps memory_ops{memory_write, memory_bytes_waiting, memory_wait,
                             memory_read,  memory_pause,         memory_close};

} // namespace

void memory_send(MemoryPeerControl &control, LineClock::duration delay, const uint8_t *bytes,
                 int32_t count, LineClock::duration byte_time) {
  // With a delay of 5 ms and a byte_time of 1 ms, three bytes fall due 5, 6 and 7 ms after the
  // write.
  for (int32_t i = 0; i < count; ++i) {
    control.outgoing->push_back(
        MemoryPeerControl::Due{control.now + delay + i * byte_time, bytes[i]});
  }
}

void memory_report_line_error(MemoryPeerControl &control, LineClock::duration delay) {
  control.errors_at->push_back(control.now + delay);
}

// Replaces an end set earlier, the one from MemoryPeer included.
void memory_end(MemoryPeerControl &control, LineClock::duration delay, LineFailureKind kind) {
  *control.end_at = control.now + delay;
  *control.end_kind = kind;
}

Line open_memory_line(const MemoryPeer &peer, const std::vector<uint8_t> &greeting,
                      LineClock::duration greeting_after, LineClock::duration byte_time) {
  const auto now = LineClock::now();
  // The peer is copied but its context only as a pointer, so what that points to must outlive the
  // line's writes. The line owns this state until memory_close deletes it.
  auto *s = new MemoryState{peer, {}, now + peer.ends_after, peer.ends, {}};
  for (size_t i = 0; i < greeting.size(); ++i) {
    s->outgoing.push_back(MemoryPeerControl::Due{
        now + greeting_after + static_cast<int32_t>(i) * byte_time, greeting[i]});
  }
  Line line;
  line.ops = &memory_ops;
  line.state = s;
  line.latency = peer.latency;
  line.hold_back = peer.hold_back;
  return line;
}
