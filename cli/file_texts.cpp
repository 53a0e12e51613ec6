/*
 * Turns file states and findings into the operator's words by choosing a text id and filling in
 * its values. finding_text builds the whole line from the other functions here: the problem, then
 * what the window would send. Findings about a whole file borrow the wording of
 * pattern_file_state_text, so a refused file reads the same whichever way it is reported.
 */
#include "cli/file_texts.h"

#include "cli/texts.h"
#include "core/fields.h"

std::string pattern_file_state_text(PatternFileState state) {
  // Each listed state sets its own id or returns, so this first value serves only a state outside
  // the enumeration.
  Text id = Text::file_missing;
  switch (state) {
  case PatternFileState::pattern_file:
    return std::string();
  case PatternFileState::not_a_pattern_file: {
    std::string sections;
    // The section names come from the field table, so the message follows it when sections change.
    // Two sections A and B give "[A], [B]"; the comma is left out for field 0 alone, which relies
    // on that field opening the first section.
    for (size_t i = 0; i < set_up_fields.size(); ++i) {
      if (opens_section(i)) {
        sections += std::string(i == 0 ? "" : ", ") + "[" + set_up_fields[i].section + "]";
      }
    }
    return say(Text::not_a_pattern_file, {sections});
  }
  case PatternFileState::missing:
    id = Text::file_missing;
    break;
  case PatternFileState::unreadable:
    id = Text::file_unreadable;
    break;
  case PatternFileState::not_a_regular_file:
    id = Text::not_a_regular_file;
    break;
  case PatternFileState::too_large:
    id = Text::file_too_large;
    break;
  }
  return text_of(id);
}

std::string finding_problem_text(const PatternFinding &finding) {
  Text id = Text::key_missing;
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
    id = Text::utf8_bom;
    break;
  case FindingProblem::missing:
    id = Text::key_missing;
    break;
  case FindingProblem::cut:
    id = Text::value_cut;
    break;
  case FindingProblem::pattern_too_long:
    id = Text::pattern_too_long;
    break;
  case FindingProblem::not_an_integer:
    id = Text::not_an_integer;
    break;
  case FindingProblem::not_0_or_1:
    id = Text::not_0_or_1;
    break;
  case FindingProblem::other_than_0_and_1:
    id = Text::other_than_0_and_1;
    break;
  }
  // The same three numbers go in whichever text was chosen, so their order here is shared by all
  // the problem texts.
  return say(id, {finding.stored_length, finding.read_length, finding.device_maximum});
}

std::string finding_window_sends_text(const PatternFinding &finding) {
  Text id = Text::sends_endless;
  switch (finding.sends) {
  case WindowSends::no_value:
    return std::string();
  case WindowSends::value:
    // A plain value is shown as it is sent; the cases below need a text to explain it.
    return finding.sent;
  case WindowSends::endless:
    id = Text::sends_endless;
    break;
  case WindowSends::empty_pattern:
    id = Text::sends_empty_pattern;
    break;
  case WindowSends::nothing_too_long:
    id = Text::sends_nothing_too_long;
    break;
  }
  return say(id, {finding.sent});
}

std::string finding_text(const PatternFinding &finding) {
  // An empty section marks a finding about the whole file, which has no key or value to show.
  if (finding.section.empty()) {
    return finding_problem_text(finding);
  }
  // A missing key is shown without "=", while a key that is present but empty keeps it: "Anzahl"
  // against "Anzahl=".
  const std::string value = finding.problem == FindingProblem::missing ? "" : "=" + finding.text;
  return say(Text::finding, {finding.section, finding.key, value, finding_problem_text(finding),
                             finding_window_sends_text(finding)});
}
