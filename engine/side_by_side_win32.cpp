#include <windows.h>

#include <process.h>

#include <vector>

#include "engine/side_by_side.h"

namespace {

struct ThreadStart {
  void (*job)(void *, size_t);
  void *context;
  size_t index;
};

unsigned __stdcall run_thread(void *start) {
  const ThreadStart &s = *static_cast<const ThreadStart *>(start);
  s.job(s.context, s.index);
  return 0;
}

} // namespace

void run_side_by_side(size_t count, void (*job)(void *context, size_t index), void *context) {
  // The C runtime's threads rather than std::thread, which would bring the POSIX thread emulation
  // and the exception runtime into the program.
  std::vector<ThreadStart> starts(count);
  std::vector<HANDLE> threads(count);
  for (size_t i = 0; i < count; ++i) {
    starts[i] = {job, context, i};
    threads[i] =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run_thread, &starts[i], 0, nullptr));
  }
  for (size_t i = 0; i < count; ++i) {
    // A thread that could not be started does its job here instead.
    if (threads[i] == nullptr) {
      job(context, i);
    } else {
      WaitForSingleObject(threads[i], INFINITE);
      CloseHandle(threads[i]);
    }
  }
}
