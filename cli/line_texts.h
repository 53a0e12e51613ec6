// The line's facts in the operator's words: why a port did not open or a line failed, what is
// wrong with a network port's name, and the notes of a trace. German, in Windows-1252.
#pragma once

#include <string>

#include "line/line.h"

// Why the port did not open or the line failed, without a sentence around it: "kein solches
// Ger\xE4t", "der Server meldet 19200 Baud statt 9600", ...; "" for a failure without facts.
std::string line_failure_text(const LineFailure &failure);
// What is wrong with a name meant as a network port.
std::string net_address_problem_text(NetAddressProblem problem, const std::string &part);
// A trace's note.
std::string trace_note_text(TraceNote note, uint32_t value);
