// Several devices at once: one thread a device, so that a run takes about as long as one.
#pragma once

#include <cstddef>

// Runs job(context, 0) to job(context, count - 1), each on a thread of its own, and returns when
// all of them have ended. A job whose thread cannot be started runs on the caller's.
void run_side_by_side(size_t count, void (*job)(void *context, size_t index), void *context);
