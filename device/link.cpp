/*
 * Routes link operations through the function table that each link carries, so callers need not
 * know what kind of port lies behind it. It also fills the optional byte log and does the deadline
 * arithmetic. A caller fixes a deadline once before its loop and asks for the remaining
 * milliseconds on each pass, so repeated waits share one bound.
 */
#include <algorithm>
#include <chrono>
#include <cstring>

#include "device/serial.h"

int32_t write_link(SerialLink &link, const uint8_t *bytes, int32_t count) {
  return link.ops->write(link, bytes, count);
}
int32_t bytes_waiting(SerialLink &link) { return link.ops->bytes_waiting(link); }
int32_t wait_link(SerialLink &link, int32_t timeout_ms) { return link.ops->wait(link, timeout_ms); }
int32_t read_link(SerialLink &link, uint8_t *buffer, int32_t count) {
  return link.ops->read(link, buffer, count);
}
bool pause_link(SerialLink &link, int32_t timeout_ms) { return link.ops->pause(link, timeout_ms); }
void close_link(SerialLink &link) { link.ops->close(link); }

void trace_link_bytes(SerialLink &link, TraceDirection direction, const uint8_t *bytes,
                      int32_t count) {
  LinkTraceLog *log = link.trace;
  if (log == nullptr || count <= 0) {
    return;
  }
  const int32_t room = trace_byte_capacity - log->byte_count;
  // A block is stored whole or only counted as lost. With room for 10 bytes, a block of 12 adds 12
  // to lost_bytes, yet a later one of 8 still fits if an entry is free, so the log can have gaps.
  if (log->entry_count >= trace_entry_capacity || room < count) {
    log->lost_bytes += count;
    return;
  }
  const std::chrono::duration<double, std::milli> since = LinkClock::now() - log->start;
  std::memcpy(log->bytes.data() + log->byte_count, bytes, static_cast<size_t>(count));
  log->entries[static_cast<size_t>(log->entry_count)] =
      LinkTraceEntry{direction, log->byte_count, count, since.count()};
  log->byte_count += count;
  ++log->entry_count;
}

void trace_link_note(SerialLink &link, const std::string &text) {
  trace_link_bytes(link, TraceDirection::note, reinterpret_cast<const uint8_t *>(text.data()),
                   static_cast<int32_t>(text.size()));
}

LinkClock::time_point write_deadline(int32_t count) {
  using namespace link_timeout;
  return LinkClock::now() +
         std::chrono::milliseconds(write_per_byte_ms * static_cast<int64_t>(count) +
                                   write_constant_ms);
}

LinkClock::time_point read_deadline(int32_t count) {
  using namespace link_timeout;
  return LinkClock::now() + std::chrono::milliseconds(
                                read_per_byte_ms * static_cast<int64_t>(count) + read_constant_ms);
}

int32_t read_wait_ms(LinkClock::time_point deadline, int32_t got) {
  // Before the first byte the whole remaining time may pass; after it, the wait for more is cut to
  // read_interval_ms, though never beyond the deadline.
  const int32_t left = ms_until(deadline);
  return got > 0 ? std::min(left, link_timeout::read_interval_ms) : left;
}

LinkClock::time_point deadline_in(int32_t ms) {
  return LinkClock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
}

int32_t ms_until(LinkClock::time_point deadline) {
  // The cast drops fractions: 0.9 ms left counts as 0, just like a deadline already passed.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LinkClock::now()).count();
  return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

LinkClock::duration line_time(int32_t count) {
  return LinkClock::duration(static_cast<int64_t>(count) * 10 * 1000000 / 9600);
}
