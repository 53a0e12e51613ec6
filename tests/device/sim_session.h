// What a device test needs from the simulator that tools/sim-run started beside it: the port,
// the faults of the next exchange, the bytes the simulator received.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The simulator's port as the program names it ("COM101" under Wine, a path natively).
std::string sim_port();
#ifdef _WIN32
// A second name of the simulator's port, 59 characters long.
std::string sim_port_alias();
#endif
// The simulator reads these faults at the start of its next exchange ("none" to behave).
void set_sim_faults(const std::string &faults);
// Every byte the simulator has received since it started.
std::vector<uint8_t> sim_received();
// The simulator's findings about the line settings at its exchanges so far, one line each; empty
// while the program set the line up rightly.
std::string sim_line_faults();
