#include <algorithm>
#include <chrono>
#include <cstring>

#include "device/serial.h"

void trace_link_bytes(SerialLink &link, TraceDirection direction, const uint8_t *bytes,
                      int32_t count) {
  LinkTraceLog *log = link.trace;
  if (log == nullptr || count <= 0) {
    return;
  }
  const int32_t room = trace_byte_capacity - log->byte_count;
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

int32_t ms_until(LinkClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LinkClock::now()).count();
  return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}

LinkClock::duration line_time(int32_t count) {
  return LinkClock::duration(static_cast<int64_t>(count) * 10 * 1000000 / 9600);
}
