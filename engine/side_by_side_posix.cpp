#include <pthread.h>

#include <vector>

#include "engine/side_by_side.h"

namespace {

struct ThreadStart {
  void (*job)(void *context, size_t index);
  void *context;
  size_t index;
};

void *run_thread(void *start) {
  const ThreadStart &s = *static_cast<ThreadStart *>(start);
  s.job(s.context, s.index);
  return nullptr;
}

} // namespace

void run_side_by_side(size_t count, void (*job)(void *context, size_t index), void *context) {
  // pthreads rather than std::thread, which throws when a thread cannot be started; such a job
  // runs here instead, as on Windows.
  std::vector<ThreadStart> starts(count);
  std::vector<pthread_t> threads(count);
  std::vector<bool> started(count, false);
  for (size_t i = 0; i < count; ++i) {
    starts[i] = {job, context, i};
    started[i] = pthread_create(&threads[i], nullptr, run_thread, &starts[i]) == 0;
  }
  for (size_t i = 0; i < count; ++i) {
    if (started[i]) {
      pthread_join(threads[i], nullptr);
    } else {
      job(context, i);
    }
  }
}
