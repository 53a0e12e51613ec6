// The strict look at a pattern file, for the command line, which must send nothing but what the
// file says: every value that the window would send otherwise, or not at all. The window itself
// keeps loading files by the text rules, which never fail.
#pragma once

#include <string>
#include <vector>

#include "files/pattern_snapshot.h"

// One value of a pattern file that would not be sent as the file says. Texts are German, in
// Windows-1252.
struct PatternFinding {
  std::string section;      // "" for a finding about the whole file
  std::string key;          // "" likewise
  std::string text;         // the value as the file holds it ("" when the key is missing)
  std::string problem;      // what is wrong with it, e.g. "fehlt", "weder 0 noch 1"
  std::string window_sends; // what the window would send instead, e.g. "0 = endlos", "10010";
                            // "" for a whole-file finding
};

// Every finding, in the order of the pattern file's keys, those about the whole file first; none
// for a file that the window sends exactly as it stands. A file that is not read at all (missing,
// unreadable, not a regular file, too large) or is no pattern file gives one whole-file finding.
// It looks at the snapshot alone, so that what a run sends can come from what it checked.
std::vector<PatternFinding> check_pattern_file(const PatternSnapshot &file);

// One line for a finding, e.g. "[Durchlaeufe] Anzahl=4294967296: keine ganze Zahl von
// -2147483648 bis 2147483647 (das Fenster sendet 0 = endlos)"; the caller puts the file name in
// front.
std::string finding_text(const PatternFinding &finding);
