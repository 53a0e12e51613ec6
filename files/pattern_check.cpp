#include "files/pattern_check.h"

#include <cstdio>

#include "core/fields.h"
#include "core/form.h"
#include "core/record.h"
#include "core/text.h"
#include "files/pattern_file.h"
#include "files/profile.h"

namespace {

constexpr const char *missing_key = "fehlt";

// What the window sends for the file: a new window's form with the file loaded, uploaded.
struct Upload {
  DeviceRecord record;
  BitPattern patterns[2];
  int32_t lengths[2];
};

Upload upload_of(const std::string &path) {
  MemoryForm memory{};
  init_memory_form(memory);
  const ParameterForm form = memory_form(memory);
  load_pattern_file_from(form, path);
  strip_pattern_digits(form);
  Upload u{};
  record_from_form(form, u.record);
  u.lengths[0] = pattern_from_form(form, 1, u.patterns[0]);
  u.lengths[1] = pattern_from_form(form, 2, u.patterns[1]);
  return u;
}

// The field's part of the upload, as the finding shows it.
std::string sent_text(const SetUpField &f, const Upload &u) {
  if (is_pattern_field(f.id)) {
    const size_t channel = f.id == control::pattern_ch1 ? 0 : 1;
    const int32_t length = u.lengths[channel];
    // Never for a loaded file, whose fields hold no more than the device takes.
    if (!pattern_fits(length)) {
      return "nichts (Bitmuster zu lang)";
    }
    std::string bits;
    for (int32_t i = 0; i < length; ++i) {
      bits += int_to_text(u.patterns[channel][static_cast<size_t>(i)]);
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
bool begins_with_bom(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return false;
  }
  char head[3] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == 3 && head[0] == '\xEF' && head[1] == '\xBB' && head[2] == '\xBF';
}

PatternFinding whole_file(const std::string &problem) { return {"", "", "", problem, ""}; }

} // namespace

std::vector<PatternFinding> check_pattern_file(const std::string &path) {
  const PatternFileState state = inspect_pattern_file(path);
  if (state != PatternFileState::pattern_file && state != PatternFileState::not_a_pattern_file) {
    return {whole_file(pattern_file_problem(state))};
  }
  std::vector<PatternFinding> findings;
  if (begins_with_bom(path)) {
    findings.push_back(whole_file("beginnt mit einer UTF-8-Kennung (EF BB BF): Windows erkennt "
                                  "dahinter den ersten Abschnitt nicht, Wine liest die ganze "
                                  "Datei als UTF-8"));
  }
  if (state == PatternFileState::not_a_pattern_file) {
    findings.push_back(whole_file(pattern_file_problem(state)));
    return findings;
  }
  const Upload upload = upload_of(path);
  for (const SetUpField &f : set_up_fields) {
    const std::string sends = sent_text(f, upload);
    if (!profile_has_value(f.section, f.key, path)) {
      findings.push_back({f.section, f.key, "", missing_key, sends});
      continue;
    }
    const std::string value = read_profile_string(f.section, f.key, path);
    const int32_t stored = profile_value_length(f.section, f.key, path);
    // A quoted lone blank reads empty, as a missing key does: shorter, but nothing was cut.
    if (stored > text_length(value) && !value.empty()) {
      findings.push_back({f.section, f.key, value, cut_problem(f, stored, value), sends});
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
