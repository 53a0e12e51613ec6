#include "files/pattern_check.h"

#include <optional>

#include "core/fields.h"
#include "core/form.h"
#include "core/record.h"
#include "core/text.h"
#include "files/pattern_file.h"

namespace {

// What the window sends for the file: a new window's form with the file loaded, uploaded.
Upload upload_of(const PatternSnapshot &file) {
  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  load_pattern_snapshot(form, file);
  return upload_from_form(form);
}

struct Sent {
  WindowSends sends;
  std::string text;
};

// The field's part of the upload.
Sent sent_of(const SetUpField &f, const Upload &u) {
  if (is_pattern_field(f.id)) {
    const bool first = f.id == control::pattern_ch1;
    const BitPattern &pattern = first ? u.pattern1 : u.pattern2;
    const int32_t length = first ? u.length1 : u.length2;
    // Never for a loaded file, whose fields hold no more than the device takes.
    if (!pattern_fits(length)) {
      return {WindowSends::nothing_too_long, ""};
    }
    std::string bits;
    for (int32_t i = 0; i < length; ++i) {
      bits += int_to_text(pattern[static_cast<size_t>(i)]);
    }
    return {bits.empty() ? WindowSends::empty_pattern : WindowSends::value, bits};
  }
  const uint8_t *at = &u.record[static_cast<size_t>(f.record_offset)];
  const int32_t value = is_list_field(f.id) ? *at : get_int32_le(at);
  const bool endless = f.id == control::run_count && value == 0;
  return {endless ? WindowSends::endless : WindowSends::value, int_to_text(value)};
}

// What is wrong with a value as read, if anything is.
std::optional<FindingProblem> value_problem(const SetUpField &f, const std::string &value) {
  if (is_pattern_field(f.id)) {
    // The window trims the spaces at the ends; anything else but 0 and 1 changes the bits.
    if (text_trim(value).find_first_not_of("01") == std::string::npos) {
      return std::nullopt;
    }
    return FindingProblem::other_than_0_and_1;
  }
  const std::optional<int32_t> number = text_to_int_exact(value);
  if (is_list_field(f.id)) {
    if (number == 0 || number == 1) {
      return std::nullopt;
    }
    return FindingProblem::not_0_or_1;
  }
  if (number) {
    return std::nullopt;
  }
  return FindingProblem::not_an_integer;
}

// Whether the file begins with the UTF-8 byte-order mark.
bool begins_with_bom(const PatternSnapshot &file) {
  return file.bytes.rfind("\xEF\xBB\xBF", 0) == 0;
}

// The finding that the file's state is; none for a pattern file.
std::optional<FindingProblem> state_problem(PatternFileState state) {
  switch (state) {
  case PatternFileState::missing:
    return FindingProblem::file_missing;
  case PatternFileState::unreadable:
    return FindingProblem::file_unreadable;
  case PatternFileState::not_a_regular_file:
    return FindingProblem::not_a_regular_file;
  case PatternFileState::too_large:
    return FindingProblem::file_too_large;
  case PatternFileState::not_a_pattern_file:
    return FindingProblem::not_a_pattern_file;
  case PatternFileState::pattern_file:
    break;
  }
  return std::nullopt;
}

PatternFinding whole_file(FindingProblem problem) {
  return {problem, "", "", "", 0, 0, 0, WindowSends::no_value, ""};
}

PatternFinding of_value(FindingProblem problem, const SetUpField &f, const std::string &text,
                        const Sent &sent) {
  return {problem, f.section, f.key, text, 0, 0, 0, sent.sends, sent.text};
}

} // namespace

std::vector<PatternFinding> check_pattern_file(const PatternSnapshot &file) {
  std::vector<PatternFinding> findings;
  // A file refused unread has no bytes, and so no mark: its state is its one finding.
  if (begins_with_bom(file)) {
    findings.push_back(whole_file(FindingProblem::utf8_bom));
  }
  if (const std::optional<FindingProblem> refused = state_problem(file.state)) {
    findings.push_back(whole_file(*refused));
    return findings;
  }
  const Upload upload = upload_of(file);
  for (const SetUpField &f : set_up_fields) {
    const Sent sent = sent_of(f, upload);
    const StoredValue &stored = stored_value(file, f.id);
    if (!stored.present) {
      findings.push_back(of_value(FindingProblem::missing, f, "", sent));
      continue;
    }
    const std::string &value = stored.text;
    // A read gives no more than profile_value_limit characters, and a quoted value that fills
    // them loses its last one; the window never sends the rest. A quoted lone blank reads empty,
    // as a missing key does: shorter, but nothing was cut.
    if (stored.length > text_length(value) && !value.empty()) {
      const bool too_long = is_pattern_field(f.id) && stored.length > max_pattern_length;
      PatternFinding cut = of_value(
          too_long ? FindingProblem::pattern_too_long : FindingProblem::cut, f, value, sent);
      cut.stored_length = stored.length;
      cut.read_length = text_length(value);
      cut.device_maximum = too_long ? max_pattern_length : 0;
      findings.push_back(cut);
    }
    if (const std::optional<FindingProblem> problem = value_problem(f, value)) {
      findings.push_back(of_value(*problem, f, value, sent));
    }
  }
  return findings;
}

const char *finding_problem_name(FindingProblem problem) {
  switch (problem) {
  case FindingProblem::file_missing:
    return "file_missing";
  case FindingProblem::file_unreadable:
    return "file_unreadable";
  case FindingProblem::not_a_regular_file:
    return "not_a_regular_file";
  case FindingProblem::file_too_large:
    return "file_too_large";
  case FindingProblem::not_a_pattern_file:
    return "not_a_pattern_file";
  case FindingProblem::utf8_bom:
    return "utf8_bom";
  case FindingProblem::missing:
    return "missing";
  case FindingProblem::cut:
    return "cut";
  case FindingProblem::pattern_too_long:
    return "pattern_too_long";
  case FindingProblem::not_an_integer:
    return "not_an_integer";
  case FindingProblem::not_0_or_1:
    return "not_0_or_1";
  case FindingProblem::other_than_0_and_1:
    return "other_than_0_and_1";
  }
  return "";
}
