// One table of cases for both realisations: the Windows profile functions (under Wine in the
// Windows build) and our own INI reader and writer (native build).
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "files/profile.h"
#include "tests/files/temp_folder.h"

namespace {

struct Write {
  const char *section, *key, *value;
};
struct Read {
  const char *section, *key;
  std::string expected;
};
struct Case {
  const char *name;
  std::optional<std::string> initial; // none: no file
  std::vector<Write> writes;
  std::vector<Read> reads;
  bool exists_after;
  const char *content_after; // nullptr: not compared byte by byte
};

const std::string long_value(300, '7');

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
    {"long values are cut to 254 characters",
     ("[A]\r\nlong=" + long_value + "\r\nexact=" + std::string(254, '1') +
      "\r\nover=" + std::string(255, '1') + "\r\n"),
     {},
     {{"A", "long", std::string(254, '7')},
      {"A", "exact", std::string(254, '1')},
      {"A", "over", std::string(254, '1')}},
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
};

TEST(ProfileFile, ReadsAndWritesAsTheCallersRelyOn) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string file = folder.file("test.ini");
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
    EXPECT_EQ(file_exists(file), c.exists_after);
    if (c.content_after != nullptr) {
      EXPECT_EQ(read_bytes(file), c.content_after);
    }
    EXPECT_EQ(count_entries(folder.path), c.exists_after ? 1 : 0) << "nothing else is left";
  }
}

TEST(ProfileFile, WriteIntoAMissingFolderChangesNothing) {
  TempFolder folder;
  const std::string file = folder.file("absent/test.ini");
  write_profile_string("A", "k", "1", file);
  EXPECT_EQ(read_profile_string("A", "k", file), "");
  EXPECT_EQ(count_entries(folder.path), 0);
}

} // namespace
