// The command line's commands and options: one table of each, from which both the parsing and
// the help are made, so that every spelling accepted stands in the help.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/device_run.h"
#include "line/device_server.h"

enum class Command { none, program, read, verify, show, ports, find, help };

inline constexpr int32_t most_retries = 20;
inline constexpr int32_t most_net_timeout_ms = 600000;
inline constexpr int32_t most_net_latency_ms = 60000;

struct Options {
  Command command = Command::none;
  std::string command_name; // as given
  std::vector<std::string> files;
  std::vector<std::string> ports;
  bool output_given = false;
  std::string output; // "-" is standard output
  bool json = false;
  bool trace = false;
  bool verify_after_program = true; // off with --no-verify
  int32_t retries = default_retries;
  int32_t net_timeout_ms = default_net_timeout_ms; // each wait while a connection is set up
  int32_t net_latency_ms = 0; // the round trip to a device server as the user states it
  bool help = false;
  bool version = false;
  std::string help_topic; // help COMMAND
};

// The argument after which none is an option.
inline constexpr const char *end_of_options = "--";

// Reads the arguments; false with a message naming what is wrong. With --json seen
// before the fault, json is set even so, so that the usage error is reported as JSON too.
bool parse_options(int argc, char **argv, Options &o, std::string &error);
// The command's name as written ("program"), "" for none.
const char *command_name(Command c);
// The help: the overview for Command::none, else the command's own with its examples.
std::string help_text(Command c);
// The usage line shown after a usage error.
std::string usage_hint(Command c);
