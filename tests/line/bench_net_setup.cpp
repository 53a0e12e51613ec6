// The connection set-up against a device server as the Windows build makes it, under Wine
// (tests/line/net_setup_bench.h says what is measured); the server is the one in
// ZAFT_NET_RFC2217, which tools/run-benchmarks starts in front of a simulator.
#include <cstdio>
#include <cstdlib>

#include "tests/line/net_setup_bench.h"

int main() {
  const char *port = std::getenv("ZAFT_NET_RFC2217");
  if (port == nullptr) {
    std::printf("  MISSED: no device server named in ZAFT_NET_RFC2217\n");
    return 1;
  }
  const NetSetUpTimes t = measure_net_set_ups(port, 20);
  print_net_set_ups(t);
  return t.opened ? 0 : 1;
}
