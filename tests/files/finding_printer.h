// A finding as GoogleTest shows it when a comparison fails: its facts, not its bytes.
#pragma once

#include <ostream>

#include "files/pattern_check.h"

inline void PrintTo(const PatternFinding &f, std::ostream *out) {
  *out << "{" << finding_problem_name(f.problem) << " [" << f.section << "] " << f.key << "=\""
       << f.text << "\" stored " << f.stored_length << " read " << f.read_length << " maximum "
       << f.device_maximum << " sends " << static_cast<int>(f.sends) << " \"" << f.sent << "\"}";
}
