/*
 * Turns milliseconds into deadlines and back, clamped at 0 and INT32_MAX.
 */
#include "line/clock.h"

#include <algorithm>

LineClock::time_point deadline_in(int32_t ms) {
  return LineClock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
}

int32_t ms_until(LineClock::time_point deadline) {
  // The cast cuts fractions: 1.9 ms left counts as 1, 0.9 as 0.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - LineClock::now()).count();
  return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
}
