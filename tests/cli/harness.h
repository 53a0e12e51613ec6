// What the command-line tests need around the program: running it as a user's script would, as
// a process of its own in a folder of the test, and the simulators that tools/sim-run started
// beside the test.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int exit_code; // -1 when the process did not end by itself within the time limit
  std::string out;
  std::string err;
};

// Runs the program with these arguments in the folder, standard input empty and its output
// caught in files: under Wine a pipe can be held open by Wine's services long after the
// program ended.
ProcessResult run_process(const std::string &program, const std::vector<std::string> &args,
                          const std::string &folder);

#ifndef _WIN32
// Starts the program as run_process does, with standard output and error on the descriptors
// given; gives its process id (-1 when it could not be started) for waitpid.
int start_process(const std::string &program, const std::vector<std::string> &args,
                  const std::string &folder, int out_fd, int err_fd);
#endif

// The command line of this build, as this system names files.
std::string cli_program();

// A Linux path as this program opens it: Wine shows the root as drive Z:.
std::string local_path(const std::string &path);

// One simulator that tools/sim-run started; suffix is the one given to its --suffix.
struct Simulator {
  std::string port; // as the command line takes it: "COM110" under Wine, a path natively
  std::string control;
  std::string log;
  std::string line_log;
  std::string state;
};
Simulator simulator(const std::string &suffix = "");
// The faults of the simulator's next exchanges ("none" to behave).
void set_faults(const Simulator &sim, const std::string &faults);
// Every byte the simulator received since it started.
std::string received(const Simulator &sim);
// Its findings about wrongly set line settings, one line each.
std::string line_faults(const Simulator &sim);
// The set-up it holds, as the hex of its frame (what show --json gives as upload.frame).
std::string held_set_up(const Simulator &sim);

// The ser2net that tools/ser2net-run started in front of the test's simulator: its ports as the
// command line takes them, and its process id (for a test that stops it).
struct DeviceServer {
  std::string rfc2217; // rfc2217://127.0.0.1:PORT
  std::string raw;     // socket://127.0.0.1:PORT
  std::string telnet;  // 127.0.0.1:PORT, a plain Telnet port without RFC 2217: no scheme fits it
  int pid;
};
DeviceServer device_server();
// The port of the RFC 2217 server built on pyserial (tests/net/pyserial_server.py) in front of
// the test's simulator: rfc2217://127.0.0.1:PORT.
std::string pyserial_server();
// The listening sides of tests/net/socat-run (a one-shot forwarder) and tests/net/relay.py (a
// slow path): 127.0.0.1:PORT, without a scheme, which the test gives.
std::string socat_forwarder();
std::string relay();
// The port of the misbehaving Telnet server that tests/net/telnet_peer.py runs for the mode.
std::string telnet_peer(const std::string &mode);
