// One table of pattern files and what the strict check finds in each, for both realisations of
// the profile functions (Windows' own under Wine, the project's own natively).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/text.h"
#include "files/pattern_check.h"
#include "files/pattern_file.h"
#include "tests/files/finding_printer.h"
#include "tests/files/temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The values as a saved file holds them, in the order of the file.
using Values = std::array<const char *, control::field_count>;
// The base that with() copies and changes. It must give no finding itself, so that a case lists
// only what its own changes cause. The tenth value, the run count, must stay "0": the case of a
// key line without = replaces the text "Anzahl=0" in the file made from this.
constexpr Values initial = {"0",   "0",   "1000", "0", "0",   "250",
                            "250", "250", "250",  "0", "101", "010"};
// Not the same as "": the null pointer leaves out the whole line, while "" writes the key with
// nothing after the =. The check tells the two apart, as missing and as not_an_integer for a
// number.
const char *const no_key = nullptr;

// A pattern file of these values; a key whose value is no_key is left out.
std::string file_of(const Values &values, const char *line_end = "\r\n") {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    const SetUpField &f = set_up_fields[i];
    // The section line goes out before the key is looked at, so a section whose first key is left
    // out still has its name. With Kanal1 of Startbedingung missing, Kanal2 and Dauer still stand
    // under [Startbedingung], and only the one key is found missing.
    if (opens_section(i)) {
      text += std::string("[") + f.section + "]" + line_end;
    }
    // Compares pointers, not text, so an empty value passes and is written as a key with an empty
    // value.
    if (values[i] != no_key) {
      text += std::string(f.key) + "=" + values[i] + line_end;
    }
  }
  return text;
}

// The pointers are stored without copying their text, so what c_str() gives here must outlive the
// use of the result. An id that stands twice keeps its last value.
Values with(std::initializer_list<std::pair<ControlId, const char *>> changes) {
  Values v = initial;
  for (const auto &[id, value] : changes) {
    // The index is the distance from the first field, so the values must stand in the order of the
    // control ids, which must also be the order of set_up_fields for file_of() to put each under
    // its key. An id outside the fields would write outside the array.
    v[static_cast<size_t>(id - control::first_field)] = value;
  }
  return v;
}

// These three stand before the table because its initialisers use them, and objects of one source
// file are initialised in the order they are defined.
const std::string ones_300(300, '1');
// 257 characters with the quotes. The read has room for 255: the opening quote and 254 ones.
// Without that quote 254 ones are left of the 255 stored, which are the numbers the case expects.
const std::string quoted_255 = "\"" + std::string(255, '1') + "\"";
// The only digit that counts is the last. The read stops after 255 zeros, so 0 is sent where the
// file says 7.
const std::string number_300 = std::string(299, '0') + "7";

using P = FindingProblem;
using S = WindowSends;

// A finding about one value, and one about a value that the read cuts.
PatternFinding value(P problem, const char *section, const char *key, const std::string &text,
                     S sends, const std::string &sent) {
  // The three zeros are the stored, read and maximum lengths, which these findings leave unset.
  // The list is filled by position and must follow the order of the members in PatternFinding.
  return {problem, section, key, text, 0, 0, 0, sends, sent};
}
// The maximum is 0 where the device's limit is not the matter: a pattern of 300 read as 255 is
// given 255 as its maximum, a number that is cut is given 0.
PatternFinding cut(P problem, const char *section, const char *key, const std::string &text,
                   int32_t stored, int32_t read, int32_t maximum, const std::string &sent) {
  return {problem, section, key, text, stored, read, maximum, S::value, sent};
}
// For a finding about the file itself there is no section, key or text to name, and nothing is
// sent.
PatternFinding whole_file(P problem) { return {problem, "", "", "", 0, 0, 0, S::no_value, ""}; }

// The findings are the complete list in the order of the file. One too many, one too few or two
// exchanged fail the case.
struct Case {
  const char *name;
  std::string content;
  std::vector<PatternFinding> findings;
};

// Some expected values, worked out: 4294967296 is 2^32 and leaves 0 in 32 bits, which as a run
// count means endless; 2147483648 turns into -2147483648. In a pattern, digits 2 to 9 are dropped
// and other characters become 0: "1 0a1" gives 10001, and a tab before 1201 gives 0101. The
// largest file allowed is filled up by one comment line: its ";" and its CR LF are the 3 taken
// off, so the size is exactly max_pattern_file_size.
const Case cases[] = {
    {"as saved, CR LF", file_of(initial), {}},
    {"as saved, LF", file_of(initial, "\n"), {}},
    {"blanks around numbers, signs, $ and %, an empty and a trimmed pattern",
     file_of(with({{control::start_condition_ch1, "\t1 "},
                   {control::start_condition_ch2, "\" 1\t\""},
                   {control::start_condition_duration, "$1F"},
                   {control::delay_ch1, "%101"},
                   {control::delay_ch2, "+5"},
                   {control::zero_duration_ch1, "\" 7 \""},
                   {control::one_duration_ch1, "-2147483648"},
                   {control::zero_duration_ch2, "-$80000000"},
                   {control::one_duration_ch2, "2147483647"},
                   {control::pattern_ch1, "\"  1100  \""},
                   {control::pattern_ch2, ""}})),
     {}},
    {"numbers that are not exact, all listed in file order",
     file_of(with({{control::start_condition_duration, "- 5"},
                   {control::delay_ch1, "12ab"},
                   {control::delay_ch2, "0x1F"},
                   {control::zero_duration_ch1, ""},
                   {control::one_duration_ch1, "2147483648"},
                   {control::zero_duration_ch2, "$80000000"},
                   {control::one_duration_ch2, "1 2"},
                   {control::run_count, "4294967296"}})),
     {value(P::not_an_integer, "Startbedingung", "Dauer", "- 5", S::value, "0"),
      value(P::not_an_integer, "Verzoegerung", "Kanal1", "12ab", S::value, "12"),
      value(P::not_an_integer, "Verzoegerung", "Kanal2", "0x1F", S::value, "0"),
      value(P::not_an_integer, "Dauer", "Kanal1_0", "", S::value, "0"),
      value(P::not_an_integer, "Dauer", "Kanal1_1", "2147483648", S::value, "-2147483648"),
      value(P::not_an_integer, "Dauer", "Kanal2_0", "$80000000", S::value, "-2147483648"),
      value(P::not_an_integer, "Dauer", "Kanal2_1", "1 2", S::value, "1"),
      value(P::not_an_integer, "Durchlaeufe", "Anzahl", "4294967296", S::endless, "0")}},
    {"start conditions other than exactly 0 or 1",
     file_of(with({{control::start_condition_ch1, "257"}, {control::start_condition_ch2, "1x"}})),
     // The list selects no item for 257, which sends 0, not 257's low byte.
     {value(P::not_0_or_1, "Startbedingung", "Kanal1", "257", S::value, "0"),
      value(P::not_0_or_1, "Startbedingung", "Kanal2", "1x", S::value, "1")}},
    {"exact start conditions in other spellings, a quoted blank for an empty pattern",
     file_of(with({{control::start_condition_ch1, "$1"},
                   {control::start_condition_ch2, "-0"},
                   {control::pattern_ch2, "\" \""}})),
     {}},
    {"patterns with letters, inner blanks and digits 2 to 9",
     file_of(with({{control::pattern_ch1, "1 0a1"}, {control::pattern_ch2, "\"\t1201\""}})),
     {value(P::other_than_0_and_1, "Bitmuster", "Kanal1", "1 0a1", S::value, "10001"),
      value(P::other_than_0_and_1, "Bitmuster", "Kanal2", "\t1201", S::value, "0101")}},
    // The window drops them without a word; no other character stands beside them here.
    {"patterns with digits 2 to 9 alone",
     file_of(with({{control::pattern_ch1, "1201"}, {control::pattern_ch2, "90"}})),
     {value(P::other_than_0_and_1, "Bitmuster", "Kanal1", "1201", S::value, "101"),
      value(P::other_than_0_and_1, "Bitmuster", "Kanal2", "90", S::value, "0")}},
    {"patterns the read cuts: longer than the device holds, quoted and filling the read",
     file_of(with(
         {{control::pattern_ch1, ones_300.c_str()}, {control::pattern_ch2, quoted_255.c_str()}})),
     {cut(P::pattern_too_long, "Bitmuster", "Kanal1", std::string(255, '1'), 300, 255, 255,
          std::string(255, '1')),
      cut(P::cut, "Bitmuster", "Kanal2", std::string(254, '1'), 255, 254, 0,
          std::string(254, '1'))}},
    {"a number the read cuts",
     file_of(with({{control::delay_ch1, number_300.c_str()}})),
     {cut(P::cut, "Verzoegerung", "Kanal1", std::string(255, '0'), 300, 255, 0, "0")}},
    {"missing keys",
     file_of(with({{control::start_condition_ch1, no_key},
                   {control::one_duration_ch2, no_key},
                   {control::pattern_ch2, no_key}})),
     {value(P::missing, "Startbedingung", "Kanal1", "", S::value, "0"),
      value(P::missing, "Dauer", "Kanal2_1", "", S::value, "0"),
      value(P::missing, "Bitmuster", "Kanal2", "", S::empty_pattern, "")}},
    {"a key line without =",
     text_replace(file_of(initial), "Anzahl=0", "Anzahl"),
     {value(P::missing, "Durchlaeufe", "Anzahl", "", S::endless, "0")}},
    {"a UTF-8 byte-order mark hides the first section from Windows",
     "\xEF\xBB\xBF" + file_of(initial),
     {whole_file(P::utf8_bom),
#ifndef _WIN32
      // As on Windows; Wine reads the mark and sees the section.
      value(P::missing, "Startbedingung", "Kanal1", "", S::value, "0"),
      value(P::missing, "Startbedingung", "Kanal2", "", S::value, "0"),
      value(P::missing, "Startbedingung", "Dauer", "", S::value, "0")
#endif
     }},
    {"no pattern file", "[Fenster]\r\nX=1\r\n", {whole_file(P::not_a_pattern_file)}},
    {"as large as a pattern file may be",
     file_of(initial) + ";" +
         std::string(max_pattern_file_size - file_of(initial).size() - 3, 'x') + "\r\n",
     {}},
    {"larger",
     file_of(initial) + std::string(max_pattern_file_size, ';'),
     {whole_file(P::file_too_large)}},
};

// The findings of the file as one read of it found it.
std::vector<PatternFinding> check_file(const std::string &path) {
  return check_pattern_file(read_pattern_snapshot(path));
}

TEST(PatternCheck, FindsEveryValueThatWouldNotGoOutAsTheFileSays) {
  TempFolder folder;
  for (const Case &c : cases) {
    // Every case uses the same path, so a write that failed would leave the file of the case
    // before. That is why the write is asserted and stops the test, while a wrong finding only
    // fails its own case and the others still run.
    const std::string path = folder.file("set-up.bmu");
    ASSERT_TRUE(write_bytes(path, c.content));
    EXPECT_EQ(check_file(path), c.findings) << c.name;
  }
}

// Reads the members by name, so it does not depend on the order in which value() and cut() fill
// them, nor on how two findings are compared.
TEST(PatternCheck, AFindingNamesItsValueAndWhatTheWindowSends) {
  TempFolder folder;
  const std::string path = folder.file("set-up.bmu");
  write_bytes(path, file_of(with({{control::run_count, "12x"}, {control::pattern_ch1, no_key}})));
  const std::vector<PatternFinding> found = check_file(path);
  // Asserted, because the lines below index both findings. The run count comes first, as its
  // section stands before the patterns in the file.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].section, "Durchlaeufe");
  EXPECT_EQ(found[0].key, "Anzahl");
  EXPECT_EQ(found[0].text, "12x");
  EXPECT_EQ(found[0].problem, P::not_an_integer);
  EXPECT_EQ(found[0].sends, S::value);
  EXPECT_EQ(found[0].sent, "12");
  EXPECT_EQ(found[1].key, "Kanal1");
  EXPECT_EQ(found[1].text, "");
  EXPECT_EQ(found[1].problem, P::missing);
}

TEST(PatternCheck, AFileThatIsNotReadGivesOneFinding) {
  TempFolder folder;
  const P not_regular = P::not_a_regular_file;
  std::filesystem::create_directory(folder.path / "folder.bmu");
  struct Refused {
    std::string path;
    P problem;
  };
  // Each of these must be refused by its kind, before any reading: /dev/zero, for one, never comes
  // to an end. The FIFO is only named here and is made below, before the loop opens it.
  std::vector<Refused> refused = {
      {folder.file("missing.bmu"), P::file_missing},
      {folder.file("folder.bmu"), not_regular},
#ifdef _WIN32
      {"NUL", not_regular},
#else
      {"/dev/zero", not_regular},
      {folder.file("fifo.bmu"), not_regular},
#endif
  };
#ifndef _WIN32
  // Opened for reading, a FIFO without a writer would never answer.
  ASSERT_EQ(mkfifo(folder.file("fifo.bmu").c_str(), 0600), 0);
#endif
  for (const Refused &r : refused) {
    // The list holds exactly one finding. The keys that could not be read must not be reported as
    // missing besides.
    EXPECT_EQ(check_file(r.path), std::vector<PatternFinding>{whole_file(r.problem)}) << r.path;
  }
}

} // namespace
