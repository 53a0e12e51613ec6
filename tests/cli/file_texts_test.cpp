// The pattern files' facts in the operator's words: each finding and each refused file, with the
// German and the name that the command line prints for it.
#include <gtest/gtest.h>

#include <string>

#include "cli/file_texts.h"

namespace {

using P = FindingProblem;
using S = WindowSends;

// Builds a finding about one key. The three zeros stand for stored_length, read_length and
// device_maximum, so a case whose wording shows lengths must set them afterwards, as too_long and
// cut do.
PatternFinding value(P problem, const char *section, const char *key, const char *text, S sends,
                     const char *sent) {
  return {problem, section, key, text, 0, 0, 0, sends, sent};
}
// With section and key empty and S::no_value, the finding points at no line of the file, so its
// full text is expected to equal the problem text alone.
PatternFinding whole_file(P problem) { return {problem, "", "", "", 0, 0, 0, S::no_value, ""}; }

// What a refused file is, as a finding and as a run's reason.
const std::string file_missing = "Datei nicht gefunden";
// Umlauts are written as single-byte escapes, so the comparison is byte for byte and doesn't
// depend on the encoding this source is saved in.
const std::string file_unreadable = "Datei l\xE4sst sich nicht lesen";
const std::string not_regular =
    "keine gew\xF6hnliche Datei (ein Ordner, ein Ger\xE4t oder eine Pipe)";
const std::string too_large = "zu gro\xDF f\xFCr eine Bitmuster-Datei";
const std::string no_pattern_file = "keine Bitmuster-Datei (keiner der Abschnitte "
                                    "[Startbedingung], [Verzoegerung], [Dauer], [Durchlaeufe], "
                                    "[Bitmuster])";

// Each case passes one finding through four functions: its name, the problem's wording, the
// wording of what the window sends, and the whole line built from these facts.
TEST(FileTexts, EachFindingIsWordedWithItsFacts) {
  PatternFinding too_long =
      value(P::pattern_too_long, "Bitmuster", "Kanal1", "111", S::value, "111");
  // The three lengths differ, so a text that swaps two of them fails. The text itself has only 3
  // characters: the expected "300 Zeichen" must come from stored_length, not from measuring the
  // text.
  too_long.stored_length = 300;
  too_long.read_length = 254;
  too_long.device_maximum = 255;
  PatternFinding cut = value(P::cut, "Verzoegerung", "Kanal1", "000", S::value, "0");
  // device_maximum stays 0 here, and the expected wording names no limit of the device, only the
  // 301 stored and 255 read characters.
  cut.stored_length = 301;
  cut.read_length = 255;
  const std::string bom = "beginnt mit einer UTF-8-Kennung (EF BB BF): Windows erkennt dahinter "
                          "den ersten Abschnitt nicht, Wine liest die ganze Datei als UTF-8";
  struct Case {
    PatternFinding finding;
    const char *name;
    std::string problem, window_sends, line;
  };
  // An escape such as \xF6 takes in every hex digit that follows, so the literal is split before
  // "chstens", whose c would otherwise join it. The value sent is given by each finding, not
  // worked out: for 4294967296 it is "0", which S::endless turns into "0 = endlos".
  const Case cases[] = {
      {value(P::not_an_integer, "Durchlaeufe", "Anzahl", "4294967296", S::endless, "0"),
       "not_an_integer", "keine ganze Zahl von -2147483648 bis 2147483647", "0 = endlos",
       "[Durchlaeufe] Anzahl=4294967296: keine ganze Zahl von -2147483648 bis 2147483647 "
       "(das Fenster sendet 0 = endlos)"},
      {value(P::not_0_or_1, "Startbedingung", "Kanal1", "257", S::value, "0"), "not_0_or_1",
       "weder 0 noch 1", "0", "[Startbedingung] Kanal1=257: weder 0 noch 1 (das Fenster sendet 0)"},
      {value(P::other_than_0_and_1, "Bitmuster", "Kanal1", "1 0a1", S::value, "10001"),
       "other_than_0_and_1", "enth\xE4lt andere Zeichen als 0 und 1", "10001",
       "[Bitmuster] Kanal1=1 0a1: enth\xE4lt andere Zeichen als 0 und 1 (das Fenster sendet "
       "10001)"},
      {too_long, "pattern_too_long",
       "hat 300 Zeichen, das Ger\xE4t fasst h\xF6"
       "chstens 255 Bits; das Fenster liest nur die ersten 254",
       "111",
       "[Bitmuster] Kanal1=111: hat 300 Zeichen, das Ger\xE4t fasst h\xF6"
       "chstens 255 Bits; das Fenster liest nur die ersten 254 (das Fenster sendet 111)"},
      {cut, "cut", "hat 301 Zeichen; das Fenster liest nur die ersten 255", "0",
       "[Verzoegerung] Kanal1=000: hat 301 Zeichen; das Fenster liest nur die ersten 255 "
       "(das Fenster sendet 0)"},
      // A missing key has no value to show.
      {value(P::missing, "Bitmuster", "Kanal2", "", S::empty_pattern, ""), "missing", "fehlt",
       "ein leeres Bitmuster",
       "[Bitmuster] Kanal2: fehlt (das Fenster sendet ein leeres Bitmuster)"},
      {value(P::missing, "Startbedingung", "Dauer", "", S::value, "0"), "missing", "fehlt", "0",
       "[Startbedingung] Dauer: fehlt (das Fenster sendet 0)"},
      {value(P::other_than_0_and_1, "Bitmuster", "Kanal2", "12", S::nothing_too_long, ""),
       "other_than_0_and_1", "enth\xE4lt andere Zeichen als 0 und 1", "nichts (Bitmuster zu lang)",
       "[Bitmuster] Kanal2=12: enth\xE4lt andere Zeichen als 0 und 1 (das Fenster sendet nichts "
       "(Bitmuster zu lang))"},
      // About the whole file: the problem alone.
      {whole_file(P::utf8_bom), "utf8_bom", bom, "", bom},
      {whole_file(P::not_a_pattern_file), "not_a_pattern_file", no_pattern_file, "",
       no_pattern_file},
      {whole_file(P::file_missing), "file_missing", file_missing, "", file_missing},
      {whole_file(P::file_unreadable), "file_unreadable", file_unreadable, "", file_unreadable},
      {whole_file(P::not_a_regular_file), "not_a_regular_file", not_regular, "", not_regular},
      {whole_file(P::file_too_large), "file_too_large", too_large, "", too_large},
  };
  for (const Case &c : cases) {
    // The name is compared by content, not by pointer. It is the value under test here, so a
    // failure is labelled with the line instead.
    EXPECT_STREQ(finding_problem_name(c.finding.problem), c.name) << c.line;
    EXPECT_EQ(finding_problem_text(c.finding), c.problem) << c.name;
    // An empty sent value alone doesn't decide the words: S::empty_pattern gives "ein leeres
    // Bitmuster", S::nothing_too_long gives a reason, and S::no_value gives an empty string.
    EXPECT_EQ(finding_window_sends_text(c.finding), c.window_sends) << c.name;
    // The full form is "[section] key=text: problem (das Fenster sendet ...)". A missing key loses
    // "=text", and a whole-file finding loses the section, the key and the brackets at the end.
    EXPECT_EQ(finding_text(c.finding), c.line) << c.name;
  }
}

// The expected strings are the ones the findings use, so a refused file must read the same in both
// places. A file that is accepted gives an empty text.
TEST(FileTexts, ARefusedFileIsNamedForWhatThePathHolds) {
  using F = PatternFileState;
  const struct {
    PatternFileState state;
    std::string text;
  } cases[] = {
      {F::missing, file_missing},
      {F::unreadable, file_unreadable},
      {F::not_a_regular_file, not_regular},
      {F::too_large, too_large},
      {F::not_a_pattern_file, no_pattern_file},
      {F::pattern_file, ""},
  };
  // The struct of the cases has no name, so the loop has to take its elements with auto.
  for (const auto &c : cases) {
    EXPECT_EQ(pattern_file_state_text(c.state), c.text) << static_cast<int>(c.state);
  }
}

} // namespace
