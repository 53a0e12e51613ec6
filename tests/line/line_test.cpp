// What a line learns of its path from the answers it sees.
#include <chrono>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "line/line.h"

namespace {

using std::chrono::milliseconds;

// The spread of the answers above the least one is the allowance for jitter, never more than the
// round trip: a local port (none) allows nothing, a first answer that was slow to begin is no
// measure once a quicker one has come, and what was allowed is kept.
TEST(LineAnswers, TheirSpreadAboveTheLeastIsTheJitterUpToTheRoundTrip) {
  struct Case {
    const char *what;
    int32_t latency_ms;
    std::vector<int32_t> answers_ms;
    int32_t jitter_ms;
  };
  const Case cases[] = {
      {"a local port", 0, {5, 40, 12}, 0},
      {"one answer", 100, {130}, 0},
      {"steady answers", 100, {110, 110, 110}, 0},
      {"a later answer", 100, {110, 150}, 40},
      {"a quicker answer", 100, {150, 110}, 0},
      {"then a later one", 100, {150, 110, 170}, 60},
      {"beyond the round trip", 100, {110, 400}, 100},
  };
  for (const Case &c : cases) {
    Line line;
    line.latency = milliseconds(c.latency_ms);
    for (const int32_t a : c.answers_ms) {
      line_note_answer(line, milliseconds(a));
    }
    EXPECT_EQ(line.jitter, milliseconds(c.jitter_ms)) << c.what;
  }
}

} // namespace
