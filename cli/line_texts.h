// The line's facts in the operator's words: why a port did not open or a line failed, what is
// wrong with a network port's name, the notes of a trace, and the ports present; in the user's
// language (cli/texts.h), Windows-1252.
#pragma once

#include <string>

#include "line/line.h"
#include "line/serial_ports.h"

// Why the port did not open or the line failed, without a sentence around it: "kein solches
// Ger\xE4t", "der Server meldet 19200 Baud statt 9600", ...; "" for a failure without facts.
std::string line_failure_text(const LineFailure &failure);
// What is wrong with a name meant as a network port.
std::string net_address_problem_text(NetAddressProblem problem, const std::string &part);
// A trace's note.
std::string trace_note_text(TraceNote note, uint32_t value);
// A port of the system's list as ports lists it: "/dev/serial/by-id/NAME -> ../../ttyUSB0",
// "/dev/ttyS0", "COM3 (\Device\Serial2)".
std::string serial_port_text(const SerialPortEntry &entry);
