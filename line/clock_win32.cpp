#include "line/clock.h"

#include <windows.h>

LineClock::time_point LineClock::now() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  // In two steps, so that the product stays in range however long the machine has been up.
  const int64_t f = frequency.QuadPart;
  const int64_t c = counter.QuadPart;
  return time_point(duration(c / f * 1000000 + c % f * 1000000 / f));
}

void line_sleep(int32_t ms) {
  if (ms > 0) {
    Sleep(static_cast<DWORD>(ms));
  }
}
