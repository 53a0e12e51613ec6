/*
 * Turns a textual fault list, from a control file or a fixed list, into the Faults record that
 * steers the simulated device. fault_text picks the source, parse_faults splits it into words and
 * sets a field for each, and the small helpers above it convert the values after "=". The source
 * is read anew on each call and nothing is kept between calls, so an edited control file takes
 * effect at the next one.
 */
#include "sim/faults.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/texts.h"

namespace {

// Two digits make one byte: "C80A" gives 0xC8, 0x0A. An odd length is refused, and an empty string
// gives an empty reply.
bool parse_hex(const std::string &hex, std::vector<uint8_t> &out) {
  if (hex.size() % 2 != 0) {
    return false;
  }
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    char *end = nullptr;
    const std::string two = hex.substr(i, 2);
    const auto byte = static_cast<uint8_t>(std::strtol(two.c_str(), &end, 16));
    // Both characters must have been consumed; "4G" stops after the 4 and is refused.
    if (end != two.c_str() + 2) {
      return false;
    }
    out.push_back(byte);
  }
  return true;
}

// A bare word counts as 1, so "short" cuts one byte and "short=3" three; text that is no number
// gives 0.
int32_t count_of(const std::string &word, size_t eq) {
  return eq == std::string::npos ? 1 : std::atoi(word.c_str() + eq + 1);
}

// The milliseconds of a word NAME=MS; false when it has none.
bool ms_of(const std::string &word, size_t eq, int32_t &ms) {
  if (eq == std::string::npos) {
    return false;
  }
  // Clamped at 0 because begin_exchange takes a negative late_once_ms as the fault not being set.
  ms = std::max(0, std::atoi(word.c_str() + eq + 1));
  return true;
}

// A chance as a decimal fraction from 0 to 1 ("0.05", "1", ".5"); digits and one point only, so
// that no exponent, sign or "nan" slips through.
bool chance_of(const std::string &word, size_t eq, double &chance) {
  if (eq == std::string::npos) {
    return false;
  }
  const std::string text = word.substr(eq + 1);
  const size_t point = text.find('.');
  const bool digits_only = text.find_first_not_of("0123456789.") == std::string::npos;
  const bool one_point =
      point == std::string::npos || text.find('.', point + 1) == std::string::npos;
  if (!digits_only || !one_point || text.find_first_of("0123456789") == std::string::npos) {
    return false;
  }
  chance = std::strtod(text.c_str(), nullptr);
  return chance <= 1.0;
}

// A seed from 0 to 2^32 - 1, in decimal digits.
bool seed_of(const std::string &word, size_t eq, uint32_t &seed) {
  if (eq == std::string::npos || eq + 1 == word.size()) {
    return false;
  }
  uint64_t value = 0;
  for (size_t i = eq + 1; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') {
      return false;
    }
    value = value * 10 + static_cast<uint64_t>(word[i] - '0');
    // Checked after every digit, so value is below 2^32 before the next multiplication and cannot
    // overflow 64 bits: 4294967295 passes, 4294967296 is refused at its last digit.
    if (value > UINT32_MAX) {
      return false;
    }
  }
  seed = static_cast<uint32_t>(value);
  return true;
}

} // namespace

// On failure f keeps what the words before the bad one set, so the callers reset it.
bool parse_faults(std::string list, Faults &f, std::string &error) {
  // Commas become blanks, so either separates words, as do line breaks in a control file, and
  // doubled ones yield no empty word.
  std::replace(list.begin(), list.end(), ',', ' ');
  std::istringstream in(list);
  std::string word;
  f = Faults{};
  while (in >> word) {
    const size_t eq = word.find('=');
    const std::string name = word.substr(0, eq);
    if (name == "none") {
    } else if (name == "silent") {
      f.silent = true;
    } else if (name == "wrong-checksum") {
      f.wrong_checksum = true;
    } else if (name == "completion-later") {
      f.completion_later = true;
      // Without a value completion_ms keeps its default; the result is ignored on purpose of the
      // bare form.
      ms_of(word, eq, f.completion_ms);
    } else if (name == "completion-never") {
      f.completion_never = true;
    } else if (name == "late-checksum") {
      f.late_checksum = true;
    } else if (name == "short") {
      f.cut_tail = count_of(word, eq);
    } else if (name == "drop-head") {
      f.cut_head = count_of(word, eq);
    } else if (name == "mark-in-record") {
      f.mark_in_record = true;
    } else if (name == "long-reply") {
      f.long_reply = true;
    } else if (name == "noise") {
      f.noise = true;
    } else if (name == "reply" && eq != std::string::npos &&
               parse_hex(word.substr(eq + 1), f.reply)) {
      f.raw_reply = true;
    } else if (name == "no-pace") {
      f.no_pace = true;
    } else if (name == "delay" && ms_of(word, eq, f.delay_ms)) {
    } else if (name == "drop-pending") {
      f.drop_pending = true;
    } else if (name == "late-once" && ms_of(word, eq, f.late_once_ms)) {
    } else if (name == "silent-once") {
      f.silent_once = true;
    } else if (name == "forget") {
      f.forget = true;
    } else if (name == "deaf") {
      f.deaf = true;
    } else if (name == "hangup-after" && ms_of(word, eq, f.hangup_after_ms)) {
    } else if (name == "drop" && chance_of(word, eq, f.drop)) {
    } else if (name == "flip" && chance_of(word, eq, f.flip)) {
    } else if (name == "seed" && seed_of(word, eq, f.seed)) {
    } else {
      // Known names also end here when their value is missing or malformed, such as "delay" or
      // "drop=2", since the conversion is part of their condition.
      error = say(SimText::unknown_fault, {shown_name(word)});
      return false;
    }
  }
  return true;
}

std::string fault_text(const FaultSource &source) {
  if (!source.control_file.empty()) {
    std::ifstream in(source.control_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A missing or blank file falls back to the list; to switch the list's faults off, the file
    // must say "none".
    if (text.str().find_first_not_of(" \t\r\n") != std::string::npos) {
      return text.str();
    }
  }
  return source.list;
}

Faults exchange_faults(const FaultSource &source) {
  Faults faults;
  std::string error;
  if (!parse_faults(fault_text(source), faults, error)) {
    sim_error(say(SimText::fault_list_ignored, {error}));
    // One bad word discards the whole list, so no exchange runs with half of its faults.
    faults = Faults{};
  }
  return faults;
}

// Same result as exchange_faults, but a bad list is not reported here.
Faults listed_faults(const FaultSource &source) {
  Faults faults;
  std::string error;
  if (!parse_faults(fault_text(source), faults, error)) {
    faults = Faults{};
  }
  return faults;
}
