// The simulator's words for its operator: German, as the other programs speak, in Windows-1252
// like every text of the house, shown as UTF-8 on the terminal.
#pragma once

#include <string>

// "zaft1-sim: TEXT" on standard error.
void sim_error(const std::string &text);
// Why a system call failed, in German for the failures a user meets (a missing folder, a file
// one may not write), the system's words otherwise.
std::string system_reason(int error);
// A name from the command line (UTF-8) as a text to show.
std::string shown_name(const std::string &name);
