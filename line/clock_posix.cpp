#include "line/clock.h"

#include <poll.h>

#include <cerrno>

LineClock::time_point LineClock::now() {
  return time_point(
      std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

void line_sleep(int32_t ms) {
  // poll without descriptors sleeps; an interrupted sleep goes on for the rest of the time.
  for (int32_t left = ms; left > 0;) {
    const auto deadline = deadline_in(left);
    if (poll(nullptr, 0, left) == 0 || errno != EINTR) {
      return;
    }
    left = ms_until(deadline);
  }
}
