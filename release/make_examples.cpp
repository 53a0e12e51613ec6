// zaft1-examples FOLDER: writes the example set-ups of the release into FOLDER with the
// program's own pattern-file writer, so that each is exactly what "Speichern" saves for it.
#include <cstdio>
#include <string>
#include <vector>

#include "core/form.h"
#include "files/pattern_file.h"

namespace {

struct Value {
  ControlId field;
  std::string text; // for the two start-condition lists the item, "0" or "1"
};

struct Example {
  const char *name;
  std::vector<Value> values; // over the window's initial set-up
};

std::string repeated(const std::string &piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += piece;
  }
  return out;
}

// One period of the pseudo-random sequence of x^7 + x^6 + 1: 127 bits, every 7-bit word but
// zero once.
std::string pseudo_random_bits(bool inverted) {
  unsigned state = 0x7F;
  std::string out;
  for (int i = 0; i < 127; ++i) {
    const unsigned bit = ((state >> 6) ^ (state >> 5)) & 1U;
    state = ((state << 1) | bit) & 0x7FU;
    out += (bit != 0) != inverted ? '1' : '0';
  }
  return out;
}

std::vector<Example> examples() {
  using namespace control;
  return {
      {"grundeinstellung.bmu", {}},
      {"takt.bmu",
       {{zero_duration_ch1, "100"},
        {one_duration_ch1, "100"},
        {zero_duration_ch2, "100"},
        {one_duration_ch2, "100"},
        {pattern_ch1, repeated("10", 16)},
        {pattern_ch2, repeated("1100", 8)}}},
      {"einzelpuls.bmu",
       {{start_condition_duration, "500"},
        {one_duration_ch1, "1000"},
        {run_count, "1"},
        {pattern_ch1, "1"},
        {pattern_ch2, ""}}},
      {"versetzt.bmu",
       {{delay_ch2, "500"},
        {run_count, "10"},
        {pattern_ch1, "11001010"},
        {pattern_ch2, "11001010"}}},
      {"pseudozufall.bmu",
       {{start_condition_ch2, "1"},
        {zero_duration_ch1, "50"},
        {one_duration_ch1, "50"},
        {zero_duration_ch2, "50"},
        {one_duration_ch2, "50"},
        {pattern_ch1, pseudo_random_bits(false)},
        {pattern_ch2, pseudo_random_bits(true)}}},
  };
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: zaft1-examples FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  for (const Example &e : examples()) {
    MemoryForm memory{};
    init_memory_form(memory);
    const ParameterForm form = memory_form(memory);
    for (const Value &v : e.values) {
      if (is_list_field(v.field)) {
        set_field_int(form, v.field, v.text == "1" ? 1 : 0);
      } else {
        set_field_text(form, v.field, v.text);
      }
    }
    const std::string path = folder + "/" + e.name;
    if (!write_pattern_file(form, path)) {
      std::fprintf(stderr, "zaft1-examples: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
