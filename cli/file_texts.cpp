#include "cli/file_texts.h"

#include "core/fields.h"
#include "core/text.h"

std::string pattern_file_state_text(PatternFileState state) {
  switch (state) {
  case PatternFileState::missing:
    return "Datei nicht gefunden";
  case PatternFileState::unreadable:
    return "Datei l\xE4sst sich nicht lesen";
  case PatternFileState::not_a_regular_file:
    return "keine gew\xF6hnliche Datei (ein Ordner, ein Ger\xE4t oder eine Pipe)";
  case PatternFileState::too_large:
    return "zu gro\xDF f\xFCr eine Bitmuster-Datei";
  case PatternFileState::not_a_pattern_file:
    break;
  case PatternFileState::pattern_file:
    return std::string();
  }
  std::string sections;
  for (size_t i = 0; i < set_up_fields.size(); ++i) {
    if (opens_section(i)) {
      sections += std::string(i == 0 ? "" : ", ") + "[" + set_up_fields[i].section + "]";
    }
  }
  return "keine Bitmuster-Datei (keiner der Abschnitte " + sections + ")";
}

namespace {

// How much of a value that the read cuts the window reads.
std::string read_part(const PatternFinding &finding) {
  return "das Fenster liest nur die ersten " + int_to_text(finding.read_length);
}

} // namespace

std::string finding_problem_text(const PatternFinding &finding) {
  switch (finding.problem) {
  case FindingProblem::file_missing:
    return pattern_file_state_text(PatternFileState::missing);
  case FindingProblem::file_unreadable:
    return pattern_file_state_text(PatternFileState::unreadable);
  case FindingProblem::not_a_regular_file:
    return pattern_file_state_text(PatternFileState::not_a_regular_file);
  case FindingProblem::file_too_large:
    return pattern_file_state_text(PatternFileState::too_large);
  case FindingProblem::not_a_pattern_file:
    return pattern_file_state_text(PatternFileState::not_a_pattern_file);
  case FindingProblem::utf8_bom:
    return "beginnt mit einer UTF-8-Kennung (EF BB BF): Windows erkennt dahinter den ersten "
           "Abschnitt nicht, Wine liest die ganze Datei als UTF-8";
  case FindingProblem::missing:
    return "fehlt";
  case FindingProblem::cut:
    return "hat " + int_to_text(finding.stored_length) + " Zeichen; " + read_part(finding);
  case FindingProblem::pattern_too_long:
    return "hat " + int_to_text(finding.stored_length) +
           " Zeichen, das Ger\xE4t fasst h\xF6"
           "chstens " +
           int_to_text(finding.device_maximum) + " Bits; " + read_part(finding);
  case FindingProblem::not_an_integer:
    return "keine ganze Zahl von -2147483648 bis 2147483647";
  case FindingProblem::not_0_or_1:
    return "weder 0 noch 1";
  case FindingProblem::other_than_0_and_1:
    return "enth\xE4lt andere Zeichen als 0 und 1";
  }
  return std::string();
}

std::string finding_window_sends_text(const PatternFinding &finding) {
  switch (finding.sends) {
  case WindowSends::no_value:
    return std::string();
  case WindowSends::value:
    return finding.sent;
  case WindowSends::endless:
    return finding.sent + " = endlos";
  case WindowSends::empty_pattern:
    return "ein leeres Bitmuster";
  case WindowSends::nothing_too_long:
    return "nichts (Bitmuster zu lang)";
  }
  return std::string();
}

std::string finding_text(const PatternFinding &finding) {
  if (finding.section.empty()) {
    return finding_problem_text(finding);
  }
  const std::string value = finding.problem == FindingProblem::missing ? "" : "=" + finding.text;
  return "[" + finding.section + "] " + finding.key + value + ": " + finding_problem_text(finding) +
         " (das Fenster sendet " + finding_window_sends_text(finding) + ")";
}
