#include <chrono>
#include <mutex>

#include "device/serial.h"

namespace {

// Links of several devices may run side by side on threads of their own.
std::mutex trace_lock;
LinkTrace trace_hook = nullptr;
void *trace_context = nullptr;
std::chrono::steady_clock::time_point trace_start;

} // namespace

void set_link_trace(LinkTrace trace, void *context) {
  const std::lock_guard<std::mutex> hold(trace_lock);
  trace_hook = trace;
  trace_context = context;
  trace_start = std::chrono::steady_clock::now();
}

void trace_link_bytes(TraceDirection direction, const uint8_t *bytes, int32_t count) {
  const std::lock_guard<std::mutex> hold(trace_lock);
  if (trace_hook == nullptr || count <= 0) {
    return;
  }
  const std::chrono::duration<double, std::milli> since =
      std::chrono::steady_clock::now() - trace_start;
  trace_hook(trace_context, direction, bytes, count, since.count());
}
