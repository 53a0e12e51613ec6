// A support trace of an exchange: every stretch of bytes written to and read from a line, with
// the time since start. Recording is all a line does with it (no output, no lock), so that a
// trace never holds the line; what does not fit is counted as lost.
#pragma once

#include <array>
#include <cstdint>

#include "line/clock.h"

enum class TraceDirection { written, read, note };

// What a line noted beside the bytes, with its value.
enum class TraceNote : uint8_t {
  none,
  early_bytes_dropped,  // value: how many bytes came before the exchange's first byte
  line_errors_reported, // value: the LineErrors bits a device server reported for the first time
};

// The errors of a serial line that a device server reports.
namespace line_errors {
inline constexpr uint8_t overrun = 1;
inline constexpr uint8_t parity = 2;
inline constexpr uint8_t framing = 4;
inline constexpr uint8_t break_ = 8;
} // namespace line_errors

struct LineTraceEntry {
  TraceDirection direction;
  int32_t offset; // into bytes
  int32_t count;
  double milliseconds;
  TraceNote note;      // for a note
  uint32_t note_value; // likewise
};

inline constexpr int32_t trace_byte_capacity = 16384;
inline constexpr int32_t trace_entry_capacity = 1024;
struct LineTrace {
  LineClock::time_point start;
  std::array<uint8_t, trace_byte_capacity> bytes;
  std::array<LineTraceEntry, trace_entry_capacity> entries;
  int32_t byte_count;
  int32_t entry_count;
  int32_t lost_bytes;
};

// Both do nothing without a trace.
void trace_bytes(LineTrace *trace, TraceDirection direction, const uint8_t *bytes, int32_t count);
void trace_note(LineTrace *trace, TraceNote note, uint32_t value);
