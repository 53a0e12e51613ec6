// One table of cases for both realisations: the Windows profile functions (under Wine in the
// Windows build) and our own INI reader and writer (native build).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/profile.h"
#include "tests/files/temp_folder.h"

namespace {

using namespace std::string_literals;

// One call to write_profile_string. A value that is empty or all spaces deletes the key, and a key
// of spaces deletes the section. The pointers are only borrowed, so what they point to must
// outlive the table.
struct Write {
  const char *section, *key, *value;
};
// One lookup made after all the writes of its case; expected is a string, so that long results can
// be built by count.
struct Read {
  const char *section, *key;
  std::string expected;
};
// The initial content is a string with its own length, so it can hold zero bytes, and being
// optional it tells an empty file from none. The content afterwards is a plain C string and would
// end at a zero byte.
struct Case {
  const char *name;
  std::optional<std::string> initial; // none: no file
  std::vector<Write> writes;
  std::vector<Read> reads;
  bool exists_after;
  const char *content_after; // nullptr: not compared byte by byte
};

// Both strings stand before the table because its rows copy them or keep their c_str() pointers.
// At 300 characters this one is over the limit of 255, so reading it back gives 255 sevens.
const std::string long_value(300, '7');
const std::string full_pattern(255, '1');

// Writes of a row run in order before its reads. Take the row with [A] and [a]: deleting j finds
// none in the first section and removes the line from the second; the blank key then deletes the
// first section as a whole, which leaves only the line [a]. In the row with the open bracket, [B
// is a key of A, so setting k in B adds a new section at the end, and the delete that follows
// leaves its bare header.
const Case cases[] = {
    {"missing file reads empty and is not created",
     std::nullopt,
     {},
     {{"A", "k", ""}},
     false,
     nullptr},
    {"missing section or key reads empty",
     "[A]\r\nk=1\r\n",
     {},
     {{"B", "k", ""}, {"A", "j", ""}, {"A", "k", "1"}},
     true,
     nullptr},
    {"empty value reads like a missing key",
     "[A]\r\nk=\r\nj=2\r\n",
     {},
     {{"A", "k", ""}},
     true,
     nullptr},
    {"values are cut to 255 characters",
     ("[A]\r\nlong=" + long_value + "\r\nexact=" + std::string(255, '1') +
      "\r\nover=" + std::string(256, '1') + "\r\n"),
     {},
     {{"A", "long", std::string(255, '7')},
      {"A", "exact", std::string(255, '1')},
      {"A", "over", std::string(255, '1')}},
     true,
     nullptr},
    {"a value of 255 characters is set and read back whole",
     std::nullopt,
     {{"Bitmuster", "Kanal1", full_pattern.c_str()}, {"Bitmuster", "Kanal2", long_value.c_str()}},
     {{"Bitmuster", "Kanal1", full_pattern}, {"Bitmuster", "Kanal2", std::string(255, '7')}},
     true,
     nullptr},
    {"names match without regard to letter case",
     "[Fenster]\r\nX=12\r\n",
     {},
     {{"FENSTER", "x", "12"}, {"fenster", "X", "12"}},
     true,
     nullptr},
    {"a key belongs to its section",
     "[A]\r\nKanal1=1\r\n[B]\r\nKanal1=2\r\n",
     {},
     {{"A", "Kanal1", "1"}, {"B", "Kanal1", "2"}},
     true,
     nullptr},
    {"blanks around the = and the value are not part of it",
     "[A]\r\n k = 5 \r\n",
     {},
     {{"A", "k", "5"}},
     true,
     nullptr},
    {"LF line ends read as well", "[A]\nk=1\n[B]\nk=2", {}, {{"B", "k", "2"}}, true, nullptr},
    {"setting a key creates the file and the section",
     std::nullopt,
     {{"Kommunikation", "COM", "COM3"}},
     {{"Kommunikation", "COM", "COM3"}},
     true,
     "[Kommunikation]\r\nCOM=COM3\r\n"},
    {"setting an existing key leaves one line for it",
     "[A]\r\nk=1\r\nj=2\r\n",
     {{"A", "k", "3"}},
     {{"A", "k", "3"}, {"A", "j", "2"}},
     true,
     "[A]\r\nk=3\r\nj=2\r\n"},
    {"a new key joins its section, a new section is added",
     "[A]\r\nk=1\r\n[B]\r\nj=2\r\n",
     {{"a", "n", "4"}, {"C", "m", "5"}},
     {{"A", "n", "4"}, {"C", "m", "5"}, {"B", "j", "2"}, {"A", "k", "1"}},
     true,
     nullptr},
    {"a value of spaces or the empty text deletes the key",
     "[A]\r\nk=1\r\nj=2\r\ni=3\r\n",
     {{"A", "k", "   "}, {"A", "j", ""}},
     {{"A", "k", ""}, {"A", "j", ""}, {"A", "i", "3"}},
     true,
     "[A]\r\ni=3\r\n"},
    {"a key of spaces deletes the section whatever the value",
     "[A]\r\nk=1\r\n[B]\r\nk=2\r\n",
     {{"A", "  ", "x"}},
     {{"A", "k", ""}, {"B", "k", "2"}},
     true,
     "[B]\r\nk=2\r\n"},
    {"deleting a key of a missing file creates nothing",
     std::nullopt,
     {{"A", "k", ""}},
     {},
     false,
     nullptr},
    {"a value is handed over unchanged",
     std::nullopt,
     {{"A", "k", "0101 x"}},
     {{"A", "k", "0101 x"}},
     true,
     nullptr},
    // Lines out of the usual form read as the Windows profile functions read them.
    {"a [ line without ] is a key of the section before it",
     "[A]\r\n[B\r\nk=1\r\nk=2\r\n[C=3\r\n",
     {{"B", "k", "5"}, {"B", "k", ""}},
     {{"B", "k", ""}, {"A", "k", "1"}, {"A", "[B", ""}, {"A", "[C", "3"}},
     true,
     "[A]\r\n[B\r\nk=1\r\nk=2\r\n[C=3\r\n[B]\r\n"},
    {"a section name lies between the [ and the line's last ]",
     "[A]x\r\nk=1\r\n[B]c]\r\nk=2\r\n[ C\t]\r\nk=3\r\n[x]=5\r\nk=4\r\n",
     {},
     {{"A", "k", "1"}, {"B]c", "k", "2"}, {"B", "k", ""}, {"C", "k", "3"}, {"x", "k", "4"}},
     true,
     nullptr},
    {"comment lines are keys, a line without = a key without a value",
     "[A]\r\n;k=1\r\n#j=2\r\nk\r\nk=3\r\nj\r\n",
     {{"A", "j", "4"}},
     {{"A", ";k", "1"}, {"A", "#j", "2"}, {"A", "k", ""}, {"A", "j", "4"}},
     true,
     "[A]\r\n;k=1\r\n#j=2\r\nk\r\nk=3\r\nj=4\r\n"},
    {"of a key given twice the first is read and set",
     "[A]\r\nk=1\r\nK=2\r\n[B]\r\nk=3\r\nk=4\r\n",
     {{"B", "k", "5"}},
     {{"A", "k", "1"}, {"B", "k", "5"}},
     true,
     "[A]\r\nk=1\r\nK=2\r\n[B]\r\nk=5\r\nk=4\r\n"},
    {"a delete takes only the first line of a key given twice",
     "[A]\r\nk=1\r\nK=2\r\n[B]\r\nk=3\r\nk=4\r\nk=5\r\n",
     {{"A", "k", ""}, {"B", "k", ""}, {"B", "k", ""}},
     {{"A", "k", "2"}, {"B", "k", "5"}},
     true,
     "[A]\r\nK=2\r\n[B]\r\nk=5\r\n"},
    {"only the first section of a name is read, a delete finds a key in a later one",
     "[A]\r\nk=1\r\n[a]\r\nj=2\r\n",
     {{"A", "j", ""}, {"A", " ", "x"}},
     {{"A", "j", ""}, {"A", "k", ""}},
     true,
     "[a]\r\n"},
    {"a set looks its names up without blanks around them, a delete takes them as they are",
     "k=0\r\n[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n",
     {{" a ", "\tK ", "5"},
      {" A ", "k", ""},
      {"A", " j ", ""},
      {" B ", "  ", "x"},
      {" ", "  ", "x"},
      {"b", "K", ""}},
     {{"A", "k", "5"}, {"A", "j", "2"}, {"B", "k", ""}, {"", "k", "0"}},
     true,
     "k=0\r\n[A]\r\nk=5\r\nj=2\r\n[B]\r\n"},
    {"a blank section name finds the lines before the first section line",
     "k=0\r\n=1\r\n[A]\r\n=5\r\nk=1\r\n[]\r\nj=2\r\n[ ]\r\ni=3\r\n",
     {},
     {{" ", "k", "0"},
      {"", "k", "0"},
      {"", " ", "1"},
      {"A", "", "5"},
      {" ", "j", ""},
      {"", "i", ""},
      {"A", "j", ""}},
     true,
     nullptr},
    {"a key set under a blank section name goes before the first section line",
     "k=0\r\n[A]\r\nk=1\r\n",
     {{" ", "m", "4"}},
     {{"", "m", "4"}, {"A", "m", ""}},
     true,
     "k=0\r\nm=4\r\n[A]\r\nk=1\r\n"},
    {"a lone CR ends a line; tab to CR, ^Z and space are blanks",
     "[A]\rk=1\r\x0bj\x0c=\x1a 2\x0b\r\n\xA0i=3\r\n",
     {},
     {{"A", "k", "1"}, {"A", "j", "2"}, {"A", "i", ""}, {"A", "\xA0i", "3"}},
     true,
     nullptr},
    {"names and values end at their first zero byte",
     "[A\0x]\r\nk\0y=1\0z\r\n"s,
     {},
     {{"A", "k", "1"}},
     true,
     nullptr},
    {"letters other than A to Z match only in the same case",
     "[\xC4]\r\nk=1\r\n",
     {},
     {{"\xE4", "k", ""}, {"\xC4", "K", "1"}},
     true,
     nullptr},
    {"quotes around a value are not part of it",
     "[A]\r\nk=\"x\"\r\nj= 'y' \r\ni=\"z\r\nh=\" \"\r\ng=\"a\"b\"\r\nf=\"" + full_pattern +
         "\"\r\n",
     {},
     {{"A", "k", "x"},
      {"A", "j", "y"},
      {"A", "i", "\"z"},
      {"A", "h", ""},
      {"A", "g", "a\"b"},
      // Cut to 255 characters with the closing quote, which is then dropped.
      {"A", "f", std::string(254, '1')}},
     true,
     nullptr},
};

// A file's bytes, read once, answer as the file does (natively from memory, on Windows from a
// private copy that is gone once they are closed).
void expect_bytes_read_alike(const std::string &bytes, const std::vector<Read> &reads) {
  // Starts out empty and is filled by open_profile_bytes; each successful open needs its close,
  // which on Windows also removes the private copy.
  ProfileBytes profile{};
  ASSERT_TRUE(open_profile_bytes(profile, bytes));
  for (const Read &r : reads) {
    // An EXPECT, so that a wrong answer does not leave the function before the profile is closed.
    EXPECT_EQ(read_profile_string(r.section, r.key, profile), r.expected)
        << "from the bytes: " << r.section << "/" << r.key;
  }
  // The name is kept before closing, so that the check below does not depend on what closing does
  // to the field.
  const std::string copy = profile.copy;
  close_profile_bytes(profile);
  // An empty name means that no private copy was made, as when reading from memory; otherwise the
  // file must be gone by now.
  EXPECT_TRUE(copy.empty() || !file_exists(copy)) << copy;
}

TEST(ProfileFile, ReadsAndWritesAsTheCallersRelyOn) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that the file is always called test.ini without one case
    // seeing what another left.
    TempFolder folder;
    const std::string file = folder.file("test.ini");
    // Without initial content no file is made at all, which is how the rows about a missing file
    // start.
    if (c.initial) {
      write_bytes(file, *c.initial);
    }
    for (const Write &w : c.writes) {
      write_profile_string(w.section, w.key, w.value, file);
    }
    for (const Read &r : c.reads) {
      EXPECT_EQ(read_profile_string(r.section, r.key, file), r.expected)
          << r.section << "/" << r.key;
    }
    // The bytes are taken after the writes, so the same reads must give the same answers from them
    // as from the file. Rows that end without a file have nothing to compare.
    if (file_exists(file)) {
      expect_bytes_read_alike(read_bytes(file), c.reads);
    }
    EXPECT_EQ(file_exists(file), c.exists_after);
    if (c.content_after != nullptr) {
      EXPECT_EQ(read_bytes(file), c.content_after);
    }
    // Expects test.ini alone, or nothing where no file should exist; a temporary file left by a
    // write would raise the count.
    EXPECT_EQ(count_entries(folder.path), c.exists_after ? 1 : 0) << "nothing else is left";
  }
}

// What the file below answers, asked of the file itself or of its bytes.
template <typename Source> void expect_sections_keys_and_lengths(const Source &source) {
  // A key has a value as soon as its line has an =, whatever follows: nothing for empty, a quoted
  // blank for blank, a control byte for x. EMPTY in capitals also shows that letter case does not
  // matter.
  for (const char *key : {"long", "q", "EMPTY", "blank", "x"}) {
    EXPECT_TRUE(profile_has_value("A", key, source)) << key;
  }
  EXPECT_FALSE(profile_has_value("A", "bare", source)) << "a key line without =";
  EXPECT_FALSE(profile_has_value("A", "none", source));
  EXPECT_FALSE(profile_has_value("C", "long", source)) << "no such section";
  EXPECT_TRUE(profile_has_section("A", source));
  EXPECT_TRUE(profile_has_section("a", source)) << "letter case aside";
  EXPECT_FALSE(profile_has_section("B", source)) << "a line without ] is no section";
  EXPECT_FALSE(profile_has_section("C", source));
  // The whole stored length, where read_profile_string would give back only 255 of these
  // characters.
  EXPECT_EQ(profile_value_length("A", "long", source), 300);
  // The line holds four characters after the =, two of them the quotes.
  EXPECT_EQ(profile_value_length("A", "q", source), 2) << "quotes are not part of it";
  EXPECT_EQ(profile_value_length("A", "empty", source), 0);
  // Zero for a missing key as for an empty one; only profile_has_value tells the two apart, being
  // true for EMPTY and false for none.
  EXPECT_EQ(profile_value_length("A", "none", source), 0);
}

// For callers that must tell a file's sections, a missing key from an empty one and a value's
// whole length, beyond what a read gives back.
TEST(ProfileFile, SectionsKeysAndWholeValueLengths) {
  TempFolder folder;
  const std::string file = folder.file("test.ini");
  // Asked before the file is written: a missing file answers like one without sections, and the
  // answers must change once it is there.
  EXPECT_FALSE(profile_has_section("A", file)) << "no file";
  EXPECT_EQ(profile_value_length("A", "k", file), 0);
  EXPECT_FALSE(profile_has_value("A", "k", file));
  // k0 stands before the first section line, and the last line lacks its ], so A is the only
  // section. The same string goes to the file and to the bytes, which makes both sets of answers
  // comparable.
  const std::string content = "k0=1\r\n[A]\r\nlong=" + std::string(300, '1') +
                              "\r\nq=\"12\"\r\nempty=\r\nbare\r\nblank=\" \"\r\nx=\x01\r\n[B\r\n";
  write_bytes(file, content);
  {
    // The surrounding block ends this trace before the second run, so that a failure names only
    // the source it came from.
    SCOPED_TRACE("the file");
    expect_sections_keys_and_lengths(file);
  }
  ProfileBytes profile{};
  ASSERT_TRUE(open_profile_bytes(profile, content));
  {
    SCOPED_TRACE("its bytes");
    expect_sections_keys_and_lengths(profile);
  }
  // Comes after the last question, since the answers are drawn from what the profile holds open.
  close_profile_bytes(profile);
}

// A write that cannot create its file returns without a result, so the test looks at its effects:
// the key reads empty and the folder absent has not been created.
TEST(ProfileFile, WriteIntoAMissingFolderChangesNothing) {
  TempFolder folder;
  const std::string file = folder.file("absent/test.ini");
  write_profile_string("A", "k", "1", file);
  EXPECT_EQ(read_profile_string("A", "k", file), "");
  EXPECT_EQ(count_entries(folder.path), 0);
}

} // namespace
