// A pattern file read once: what the strict check finds, what loads and the stored lengths all
// come from the one reading, natively from memory and on Windows from a private copy.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/form.h"
#include "files/pattern_check.h"
#include "files/pattern_file.h"
#include "files/pattern_snapshot.h"
#include "tests/files/finding_printer.h"
#include "tests/files/temp_folder.h"

namespace {

// Works on its own copy of the form. The texts come in the order of the control ids, so two
// results can be compared place by place.
std::vector<std::string> fields_of(MemoryForm memory) {
  const ParameterForm form = memory_form(memory);
  std::vector<std::string> all;
  for (ControlId id = control::first_field; id <= control::last_field; ++id) {
    all.push_back(get_field_text(form, id));
  }
  return all;
}

// The form after loading, from a new window's.
std::vector<std::string> loaded_from_path(const std::string &path) {
  // Both loaders start from a freshly initialised form. A key that the file lacks then cannot
  // bring in a difference from an earlier load, and what differs between the two results comes
  // from the loading alone.
  MemoryForm memory{};
  init_memory_form(memory);
  load_pattern_file_from(memory_form(memory), path);
  return fields_of(memory);
}
std::vector<std::string> loaded_from(const PatternSnapshot &snapshot) {
  MemoryForm memory{};
  init_memory_form(memory);
  load_pattern_snapshot(memory_form(memory), snapshot);
  return fields_of(memory);
}

// Longer than the 255 characters that a read of one value gives, so the stored length and the
// length read differ. It must be defined before the text below that uses it.
const std::string long_pattern(300, '1');
// Read, then replaced by another set-up.
const std::string first =
    "[Durchlaeufe]\r\nAnzahl=12x\r\n[Bitmuster]\r\nKanal1=" + long_pattern + "\r\nKanal2=1201\r\n";
// Gives both patterns other values than the first set-up and adds keys that one lacks, so anything
// read again from the path would show.
const std::string second = "[Startbedingung]\r\nKanal1=1\r\nKanal2=1\r\nDauer=5\r\n"
                           "[Bitmuster]\r\nKanal1=11\r\nKanal2=0\r\n";

TEST(PatternSnapshot, WhatTheFileBecomesAfterTheReadChangesNothingOfIt) {
  TempFolder folder;
  const std::string path = folder.file("set-up.bmu");
  ASSERT_TRUE(write_bytes(path, first));
  const PatternSnapshot snapshot = read_pattern_snapshot(path);
  const std::vector<PatternFinding> findings = check_pattern_file(snapshot);
  const std::vector<std::string> loaded = loaded_from(snapshot);
  // Compared while the file still holds the first set-up. Later the path can no longer tell what
  // should have been loaded.
  ASSERT_EQ(loaded, loaded_from_path(path));
  // Of the twelve fields the file gives three, which leaves nine missing, and each of the three
  // given has one finding of its own.
  ASSERT_EQ(findings.size(), 12u) << "nine keys missing, the run count, the long pattern, the 2";

  // The empty string does not stand for an empty file: it marks the round in which the file is
  // removed. So the snapshot is tried against other contents first and then against no file at
  // all.
  for (const std::string &now : {second, std::string()}) {
    if (now.empty()) {
      std::filesystem::remove(path);
    } else {
      ASSERT_TRUE(replace_bytes(path, now));
    }
    EXPECT_EQ(snapshot.bytes, first);
    EXPECT_EQ(snapshot.state, PatternFileState::pattern_file);
    EXPECT_EQ(check_pattern_file(snapshot), findings);
    EXPECT_EQ(loaded_from(snapshot), loaded);
    // The lengths as stored, not as read: 300 for the long pattern, though a read of it is cut,
    // and 4 for 1201, though its 2 is not sent.
    EXPECT_EQ(stored_pattern_lengths(snapshot), (std::array<int32_t, 2>{300, 4}));
  }
  // A new reading sees the file as it is now.
  ASSERT_TRUE(replace_bytes(path, second));
  EXPECT_EQ(loaded_from(read_pattern_snapshot(path)), loaded_from_path(path));
  // Shows that the two set-ups do load differently. If they did not, the comparisons in the loop
  // would pass even for a snapshot that follows the file.
  EXPECT_NE(loaded_from_path(path), loaded);
}

// The values of one reading are those that loading the file reads value by value.
TEST(PatternSnapshot, LoadsAsLoadingTheFileDoes) {
  TempFolder folder;
  const std::string path = folder.file("set-up.bmu");
  // Chosen for where the two ways could part: sections out of order and in other letter case,
  // Anzahl in a foreign section before the real one, a quoted number with blanks around it, a key
  // without =, a value of 400 digits, a byte-order mark, and a file with no section of a set-up.
  const std::string contents[] = {
      "\r\n[bitmuster]\r\nKanal2=0011\r\nKanal1=1100\r\n[Extra]\r\nAnzahl=77\r\n[Durchlaeufe]\r\n"
      "Anzahl=5\r\n[Verzoegerung]\r\nKanal2= \"8\" \r\n\r\nKanal1=7\r\n[Startbedingung]\r\n"
      "Dauer=6\r\nKanal2=-1\r\nKanal1=1\r\n",
      "[Bitmuster]\r\nKanal1=1\r\n",
      "[Dauer]\nKanal1_0=$1F\nKanal1_1\nKanal2_0=" + std::string(400, '7') + "\n",
      "\xEF\xBB\xBF[Startbedingung]\r\nKanal1=1\r\n[Bitmuster]\r\nKanal1=01\r\n",
      "[Fenster]\r\nX=1\r\n",
  };
  for (const std::string &content : contents) {
    ASSERT_TRUE(write_bytes(path, content));
    EXPECT_EQ(loaded_from(read_pattern_snapshot(path)), loaded_from_path(path)) << content;
  }
}

// A file that is refused unread gives no bytes and loads nothing.
TEST(PatternSnapshot, AFileRefusedUnreadLeavesTheFormAsItWas) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path / "folder.bmu");
  // Starts with a valid set-up, so that if the file were read in spite of its size, the form would
  // change and the test would see it.
  ASSERT_TRUE(write_bytes(folder.file("large.bmu"),
                          second + std::string(max_pattern_file_size, ';') + "\r\n"));
  const struct {
    std::string path;
    PatternFileState state;
  } refused[] = {{folder.file("missing.bmu"), PatternFileState::missing},
                 {folder.file("folder.bmu"), PatternFileState::not_a_regular_file},
                 {folder.file("large.bmu"), PatternFileState::too_large}};
  MemoryForm memory{};
  init_memory_form(memory);
  // One form serves all the refused files, and it is compared with its state before the first of
  // them.
  const std::vector<std::string> before = fields_of(memory);
  for (const auto &r : refused) {
    const PatternSnapshot snapshot = read_pattern_snapshot(r.path);
    EXPECT_EQ(snapshot.state, r.state) << r.path;
    EXPECT_EQ(snapshot.bytes, "") << r.path;
    EXPECT_EQ(stored_pattern_lengths(snapshot), (std::array<int32_t, 2>{0, 0})) << r.path;
    load_pattern_snapshot(memory_form(memory), snapshot);
    EXPECT_EQ(fields_of(memory), before) << r.path;
  }
}

} // namespace
