// The set-up of a connection to a device server (connect, negotiation, every setting confirmed)
// as zaft1-cli makes it, for the Windows build under Wine beside the native figure of bench_cli:
// with the server idle, right after the last connection's close (ser2net keeps its device some
// 10 ms longer), and with the quiet owed after the purge that a read-out request waits for. The
// server is the one in ZAFT_NET_RFC2217 (tools/run-benchmarks starts ser2net in front of a
// simulator).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "device/zaft1_line.h"
#include "line/device_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rounds = 20;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void figure(const char *what, std::vector<double> v) {
  if (v.empty()) {
    return;
  }
  std::sort(v.begin(), v.end());
  std::printf("  %-28s%7.1f ms (median of %zu), least %.1f ms\n", what, v[v.size() / 2], v.size(),
              v.front());
}

} // namespace

int main() {
  const char *port = std::getenv("ZAFT_NET_RFC2217");
  if (port == nullptr) {
    std::printf("  MISSED: no device server named in ZAFT_NET_RFC2217\n");
    return 1;
  }
  std::vector<double> idle, back_to_back, settled;
  for (int r = 0; r < 2 * rounds; ++r) {
    const bool after_a_pause = r % 2 == 0;
    if (after_a_pause) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto t0 = Clock::now();
    Line line = open_any_line(port, zaft1_line, default_net_timeout_ms);
    if (!line_is_open(line)) {
      std::printf("  MISSED: %s did not open\n", port);
      return 1;
    }
    (after_a_pause ? idle : back_to_back).push_back(ms_since(t0));
    line_settle_before_write(line, line_time(zaft1_line, 1));
    if (after_a_pause) {
      settled.push_back(ms_since(t0));
    }
    line_close(line);
  }
  std::printf("through ser2net on loopback (RFC 2217):\n");
  figure("connection set-up:", idle);
  figure("right after a close:", back_to_back);
  figure("with the quiet after purge:", settled);
  return 0;
}
