/*
 * Finds the simulators and servers of a test run through environment variables, and talks to a
 * simulator through its files. A test first gets a Simulator and then hands it to the functions
 * that write its control file or read its logs and state, which open the file afresh at each call.
 * An unset variable or a control file that cannot be written aborts the whole test process.
 */
#include "tests/cli/harness.h"

#include <cstdio>
#include <cstdlib>

#include "core/text.h"
#include "tests/support/file_bytes.h"

#ifndef ZAFT_CLI_PROGRAM
#error "ZAFT_CLI_PROGRAM names the command line to test"
#endif

namespace {

std::string setting(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  if (value == nullptr) {
    std::fprintf(stderr, "%s is not set: run this test through tools/sim-run (ctest does)\n",
                 name.c_str());
    std::abort();
  }
  return value;
}

} // namespace

std::string local_path(const std::string &path) {
#ifdef _WIN32
  // Only an absolute path is changed: "/tmp/a" becomes "Z:\tmp\a", while a relative path or one
  // with a drive letter stays as it is.
  if (path.empty() || path[0] != '/') {
    return path;
  }
  std::string windows = "Z:" + path;
  for (char &c : windows) {
    c = c == '/' ? '\\' : c;
  }
  return windows;
#else
  return path;
#endif
}

std::string cli_program() { return local_path(ZAFT_CLI_PROGRAM); }

Simulator simulator(const std::string &suffix) {
  // The suffix is joined on unchanged, so "_B" reads ZAFT_SIM_PORT_B. The port does not go through
  // local_path as the files do.
  return Simulator{setting("ZAFT_SIM_PORT" + suffix),
                   local_path(setting("ZAFT_SIM_CONTROL" + suffix)),
                   local_path(setting("ZAFT_SIM_LOG" + suffix)),
                   local_path(setting("ZAFT_SIM_LINE_LOG" + suffix)),
                   local_path(setting("ZAFT_SIM_STATE" + suffix))};
}

void set_faults(const Simulator &sim, const std::string &faults) {
  if (!replace_bytes(sim.control, faults)) {
    std::fprintf(stderr, "cannot write %s\n", sim.control.c_str());
    std::abort();
  }
}

std::string received(const Simulator &sim) { return read_bytes(sim.log); }

std::string held_set_up(const Simulator &sim) {
  std::string held = read_bytes(sim.state);
  // Line ends are stripped so that the hex compares equal to a frame printed without them.
  while (!held.empty() && (held.back() == '\n' || held.back() == '\r')) {
    held.pop_back();
  }
  return held;
}

std::string line_faults(const Simulator &sim) { return read_bytes(sim.line_log); }

DeviceServer device_server() {
  return DeviceServer{setting("ZAFT_NET_RFC2217"), setting("ZAFT_NET_RAW"),
                      setting("ZAFT_NET_TELNET"), std::atoi(setting("ZAFT_SER2NET_PID").c_str())};
}

std::string pyserial_server() { return setting("ZAFT_NET_PYSERIAL"); }

std::string socat_forwarder() { return setting("ZAFT_NET_SOCAT"); }

std::string relay() { return setting("ZAFT_NET_RELAY"); }

std::string telnet_peer(const std::string &mode) {
  // A mode "slow-start" reads ZAFT_PEER_SLOW_START.
  return setting("ZAFT_PEER_" + text_replace(text_upper(mode), "-", "_"));
}
