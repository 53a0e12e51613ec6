// The strict look at a pattern file, for the command line, which must send nothing but what the
// file says: every value that the window would send otherwise, or not at all. The window itself
// keeps loading files by the text rules, which never fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/pattern_snapshot.h"

// What is wrong: first those about the whole file, then those about one value.
enum class FindingProblem {
  file_missing,
  file_unreadable,
  not_a_regular_file, // a folder, a device or a pipe
  file_too_large,     // larger than max_pattern_file_size
  not_a_pattern_file, // none of the five sections
  utf8_bom,           // begins with EF BB BF, which hides the first section from Windows
  missing,            // the key is not there
  cut,                // the read gives only the first read_length of stored_length characters
  pattern_too_long,   // cut, and longer than the device_maximum bits the device holds
  not_an_integer,     // no exact number from -2147483648 to 2147483647
  not_0_or_1,         // a list's value, neither 0 nor 1
  other_than_0_and_1  // a pattern with characters other than 0 and 1
};

// What the window sends for the value instead of what the file says.
enum class WindowSends {
  no_value,        // a finding about the whole file
  value,           // sent: the number, or the bits
  endless,         // sent is "0", the run count that repeats without end
  empty_pattern,   // no bits at all; sent is ""
  nothing_too_long // no pattern, for it has more bits than the device holds; sent is ""
};

// One value of a pattern file that would not be sent as the file says, or one thing about the
// whole file that keeps it from being sent so. Texts are the file's own, in Windows-1252.
struct PatternFinding {
  FindingProblem problem;
  std::string section;    // "" for a finding about the whole file
  std::string key;        // "" likewise
  std::string text;       // the value as the file holds it ("" when the key is missing)
  int32_t stored_length;  // cut, pattern_too_long: the characters the file stores; else 0
  int32_t read_length;    // cut, pattern_too_long: the characters a read gives; else 0
  int32_t device_maximum; // pattern_too_long: the bits the device holds; else 0
  WindowSends sends;      // what the window would send instead
  std::string sent;       // as text, e.g. "10010", "0"

  bool operator==(const PatternFinding &) const = default;
};

// Every finding, in the order of the pattern file's keys, those about the whole file first; none
// for a file that the window sends exactly as it stands. A file that is not read at all (missing,
// unreadable, not a regular file, too large) or is no pattern file gives one whole-file finding.
// It looks at the snapshot alone, so that what a run sends can come from what it checked.
std::vector<PatternFinding> check_pattern_file(const PatternSnapshot &file);

// The problem's name in machine-readable reports: "missing", "not_0_or_1", ...
const char *finding_problem_name(FindingProblem problem);
