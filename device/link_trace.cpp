#include <chrono>
#include <mutex>

#include "device/serial.h"

namespace {

// Links of several devices may run side by side on threads of their own.
std::mutex trace_lock;
LinkTrace trace_hook = nullptr;
void *trace_context = nullptr;
LinkClock::time_point trace_start;

} // namespace

void set_link_trace(LinkTrace trace, void *context) {
  const std::lock_guard<std::mutex> hold(trace_lock);
  trace_hook = trace;
  trace_context = context;
  trace_start = LinkClock::now();
}

void trace_link_bytes(TraceDirection direction, const uint8_t *bytes, int32_t count) {
  const std::lock_guard<std::mutex> hold(trace_lock);
  if (trace_hook == nullptr || count <= 0) {
    return;
  }
  const std::chrono::duration<double, std::milli> since = LinkClock::now() - trace_start;
  trace_hook(trace_context, direction, bytes, count, since.count());
}
