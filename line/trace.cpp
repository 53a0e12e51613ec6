/*
 * Appends stretches of bytes and notes to a fixed-size trace, in call order. Stretches lie end to
 * end in one buffer, and each entry finds its own by offset and count. The callers check for room,
 * because record does not.
 */
#include "line/trace.h"

#include <cstring>

namespace {

void record(LineTrace &log, const LineTraceEntry &entry) {
  log.entries[static_cast<size_t>(log.entry_count)] = entry;
  ++log.entry_count;
}

double ms_since(const LineTrace &log) {
  const std::chrono::duration<double, std::milli> since = LineClock::now() - log.start;
  return since.count();
}

} // namespace

void trace_bytes(LineTrace *log, TraceDirection direction, const uint8_t *bytes, int32_t count) {
  if (log == nullptr || count <= 0) {
    return;
  }
  const int32_t room = trace_byte_capacity - log->byte_count;
  // A stretch goes in whole or not at all: with 10 bytes of room, 12 are lost, yet a later 10
  // still fit.
  if (log->entry_count >= trace_entry_capacity || room < count) {
    log->lost_bytes += count;
    return;
  }
  std::memcpy(log->bytes.data() + log->byte_count, bytes, static_cast<size_t>(count));
  record(*log,
         LineTraceEntry{direction, log->byte_count, count, ms_since(*log), TraceNote::none, 0});
  log->byte_count += count;
}

void trace_note(LineTrace *log, TraceNote note, uint32_t value) {
  if (log == nullptr || log->entry_count >= trace_entry_capacity) {
    return;
  }
  record(*log,
         LineTraceEntry{TraceDirection::note, log->byte_count, 0, ms_since(*log), note, value});
}
