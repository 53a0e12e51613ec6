/*
 * Links a device test to the running simulator through paths in environment variables: faults go
 * out through one file, received bytes and line findings come back through two others.
 */
#include "tests/device/sim_session.h"

#include "tests/support/file_bytes.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string setting(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr) {
    std::fprintf(stderr, "%s is not set: run this test through tools/sim-run (ctest does)\n", name);
    std::abort();
  }
  return value;
}

// The simulator's files are named by their Linux paths; Wine shows the root as drive Z:.
std::string local_path(const std::string &path) {
#ifdef _WIN32
  // "/tmp/log" becomes "Z:/tmp/log"; an empty or relative path passes unchanged.
  return path.empty() || path[0] != '/' ? path : "Z:" + path;
#else
  return path;
#endif
}

} // namespace

std::string sim_port() { return setting("ZAFT_SIM_PORT"); }

#ifdef _WIN32
std::string sim_port_alias() { return setting("ZAFT_SIM_ALIAS"); }
#endif

void set_sim_faults(const std::string &faults) {
  const std::string path = local_path(setting("ZAFT_SIM_CONTROL"));
  // Going on after a failed write would run the test under the wrong faults.
  if (!replace_bytes(path, faults)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

std::vector<uint8_t> sim_received() {
  // This is the whole log each time, so callers note its size beforehand to pick out one exchange.
  const std::string bytes = read_bytes(local_path(setting("ZAFT_SIM_LOG")));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string sim_line_faults() { return read_bytes(local_path(setting("ZAFT_SIM_LINE_LOG"))); }
