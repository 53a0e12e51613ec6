// The pattern files' facts in the operator's words: why a file is refused, and what is wrong
// with one of its values, in the user's language (cli/texts.h).
#pragma once

#include <string>

#include "files/pattern_check.h"
#include "files/pattern_file.h"

// What the path holds, as the reason in a message: "Datei nicht gefunden", ...; "" for a pattern
// file.
std::string pattern_file_state_text(PatternFileState state);
// What is wrong, without the value: "fehlt", "weder 0 noch 1", ...
std::string finding_problem_text(const PatternFinding &finding);
// What the window would send instead: "0 = endlos", "10010", ...; "" for a whole-file finding.
std::string finding_window_sends_text(const PatternFinding &finding);
// One line for a finding, e.g. "[Durchlaeufe] Anzahl=4294967296: keine ganze Zahl von
// -2147483648 bis 2147483647 (das Fenster sendet 0 = endlos)"; the caller puts the file name in
// front.
std::string finding_text(const PatternFinding &finding);
