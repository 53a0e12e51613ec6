#include "line/open_files.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

// A line may hold a socket, another beside it while a name's next address is tried, and its
// name's lookup a pipe; the program itself holds a few files besides.
constexpr rlim_t files_per_line = 4;
constexpr rlim_t files_besides = 32;

} // namespace

void make_room_for_lines(int32_t lines) {
  rlimit limit{};
  if (lines <= 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return;
  }
  const rlim_t wanted = static_cast<rlim_t>(lines) * files_per_line + files_besides;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    // An unlimited hard limit is no number the system takes for the soft one: as many as needed.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int32_t open_files_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return 0;
  }
  return static_cast<int32_t>(std::min<rlim_t>(limit.rlim_cur, INT32_MAX));
}
