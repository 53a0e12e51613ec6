// The monotonic clock of every deadline on a line and of the trace, and the deadlines made of it.
#pragma once

#include <chrono>
#include <cstdint>

// On Windows the clock is the system's performance counter: steady_clock would bring the POSIX
// thread emulation and the exception runtime into the program.
struct LineClock {
  using rep = int64_t;
  using period = std::micro;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<LineClock>;
  static constexpr bool is_steady = true;
  static time_point now();
};

// Whole milliseconds from now until the deadline, 0 once it has passed.
int32_t ms_until(LineClock::time_point deadline);
// The deadline ms milliseconds from now (now itself for ms of 0 or less).
LineClock::time_point deadline_in(int32_t ms);
// Lets ms milliseconds pass (none for 0 or less).
void line_sleep(int32_t ms);
