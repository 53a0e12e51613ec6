#include "files/pattern_check.h"

#include "core/fields.h"
#include "core/form.h"
#include "core/record.h"
#include "core/text.h"
#include "files/pattern_file.h"

namespace {

constexpr const char *missing_key = "fehlt";

// What the window sends for the file: a new window's form with the file loaded, uploaded.
Upload upload_of(const PatternSnapshot &file) {
  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  load_pattern_snapshot(form, file);
  return upload_from_form(form);
}

// The field's part of the upload, as the finding shows it.
std::string sent_text(const SetUpField &f, const Upload &u) {
  if (is_pattern_field(f.id)) {
    const bool first = f.id == control::pattern_ch1;
    const BitPattern &pattern = first ? u.pattern1 : u.pattern2;
    const int32_t length = first ? u.length1 : u.length2;
    // Never for a loaded file, whose fields hold no more than the device takes.
    if (!pattern_fits(length)) {
      return "nichts (Bitmuster zu lang)";
    }
    std::string bits;
    for (int32_t i = 0; i < length; ++i) {
      bits += int_to_text(pattern[static_cast<size_t>(i)]);
    }
    return bits.empty() ? "ein leeres Bitmuster" : bits;
  }
  const uint8_t *at = &u.record[static_cast<size_t>(f.record_offset)];
  const int32_t value = is_list_field(f.id) ? *at : get_int32_le(at);
  return int_to_text(value) + (f.id == control::run_count && value == 0 ? " = endlos" : "");
}

// What is wrong with a value as read; nullptr when nothing is.
const char *value_problem(const SetUpField &f, const std::string &value) {
  if (is_pattern_field(f.id)) {
    // The window trims the spaces at the ends; anything else but 0 and 1 changes the bits.
    return text_trim(value).find_first_not_of("01") == std::string::npos
               ? nullptr
               : "enth\xE4lt andere Zeichen als 0 und 1";
  }
  const std::optional<int32_t> number = text_to_int_exact(value);
  if (is_list_field(f.id)) {
    return number == 0 || number == 1 ? nullptr : "weder 0 noch 1";
  }
  return number ? nullptr : "keine ganze Zahl von -2147483648 bis 2147483647";
}

// A read gives no more than profile_value_limit characters, and a quoted value that fills them
// loses its last one; the window never sends the rest.
std::string cut_problem(const SetUpField &f, int32_t stored, const std::string &value) {
  const std::string read = "das Fenster liest nur die ersten " + int_to_text(text_length(value));
  if (is_pattern_field(f.id) && stored > max_pattern_length) {
    return "hat " + int_to_text(stored) +
           " Zeichen, das Ger\xE4t fasst h\xF6"
           "chstens " +
           int_to_text(max_pattern_length) + " Bits; " + read;
  }
  return "hat " + int_to_text(stored) + " Zeichen; " + read;
}

// Whether the file begins with the UTF-8 byte-order mark.
bool begins_with_bom(const PatternSnapshot &file) {
  return file.bytes.rfind("\xEF\xBB\xBF", 0) == 0;
}

PatternFinding whole_file(const std::string &problem) { return {"", "", "", problem, ""}; }

} // namespace

std::vector<PatternFinding> check_pattern_file(const PatternSnapshot &file) {
  if (!snapshot_was_read(file)) {
    return {whole_file(pattern_file_problem(file.state))};
  }
  std::vector<PatternFinding> findings;
  if (begins_with_bom(file)) {
    findings.push_back(whole_file("beginnt mit einer UTF-8-Kennung (EF BB BF): Windows erkennt "
                                  "dahinter den ersten Abschnitt nicht, Wine liest die ganze "
                                  "Datei als UTF-8"));
  }
  if (file.state == PatternFileState::not_a_pattern_file) {
    findings.push_back(whole_file(pattern_file_problem(file.state)));
    return findings;
  }
  const Upload upload = upload_of(file);
  for (const SetUpField &f : set_up_fields) {
    const std::string sends = sent_text(f, upload);
    const StoredValue &stored = stored_value(file, f.id);
    if (!stored.present) {
      findings.push_back({f.section, f.key, "", missing_key, sends});
      continue;
    }
    const std::string &value = stored.text;
    // A quoted lone blank reads empty, as a missing key does: shorter, but nothing was cut.
    if (stored.length > text_length(value) && !value.empty()) {
      findings.push_back({f.section, f.key, value, cut_problem(f, stored.length, value), sends});
    }
    if (const char *problem = value_problem(f, value); problem != nullptr) {
      findings.push_back({f.section, f.key, value, problem, sends});
    }
  }
  return findings;
}

std::string finding_text(const PatternFinding &finding) {
  if (finding.section.empty()) {
    return finding.problem;
  }
  const std::string value = finding.problem == missing_key ? "" : "=" + finding.text;
  return "[" + finding.section + "] " + finding.key + value + ": " + finding.problem +
         " (das Fenster sendet " + finding.window_sends + ")";
}
