// The set-up of a connection to a device server as the command line makes it (connect,
// negotiation, every setting confirmed), for the benchmarks natively (bench_cli) and under Wine
// (bench_net_setup): with the server idle, right after the last connection's close (ser2net keeps
// its device some 10 ms longer), and with the quiet owed after the purge that a read-out request
// waits for.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/zaft1_line.h"
#include "line/device_server.h"

struct NetSetUpTimes {
  std::vector<double> idle, back_to_back, settled; // milliseconds
  bool opened = true;                              // false: a connection did not open
};

inline double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

inline NetSetUpTimes measure_net_set_ups(const std::string &port, int rounds) {
  using Clock = std::chrono::steady_clock;
  const auto ms_since = [](Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  NetSetUpTimes t;
  for (int r = 0; r < 2 * rounds; ++r) {
    const bool idle = r % 2 == 0;
    if (idle) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto t0 = Clock::now();
    Line line = open_any_line(port, zaft1_line, default_net_timeout_ms);
    if (!line_is_open(line)) {
      std::printf("  MISSED: %s did not open\n", port.c_str());
      t.opened = false;
      break;
    }
    (idle ? t.idle : t.back_to_back).push_back(ms_since(t0));
    line_settle_before_write(line, line_time(zaft1_line, 1));
    if (idle) {
      t.settled.push_back(ms_since(t0));
    }
    line_close(line);
  }
  return t;
}

inline void print_net_set_ups(const NetSetUpTimes &t) {
  std::printf("through ser2net on loopback (RFC 2217):\n");
  const auto figure = [](const char *what, const std::vector<double> &v) {
    if (!v.empty()) {
      std::printf("  %-28s%7.1f ms (median of %zu), least %.1f ms\n", what, median_ms(v), v.size(),
                  *std::min_element(v.begin(), v.end()));
    }
  };
  figure("connection set-up:", t.idle);
  figure("right after a close:", t.back_to_back);
  figure("with the quiet after purge:", t.settled);
}
