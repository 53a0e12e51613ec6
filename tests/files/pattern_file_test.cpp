/*
 * Checks how a parameter form travels to a pattern file and back: the exact bytes a save writes,
 * what a load puts into the fields, and which files are turned away. The fixture gives each test a
 * form over plain memory, set to its starting values, and a temporary folder. A test changes
 * fields or files, calls the save, load or inspection, then compares bytes, field texts or the
 * number of folder entries, which shows up a temporary file left behind. Cases that rest on file
 * attributes, links, FIFOs, permissions or resource limits are built only for the system that has
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/form.h"
#include "files/pattern_file.h"
#include "files/pattern_snapshot.h"
#include "tests/files/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace {

// The bytes that saving an untouched form must give: 5 section lines and 12 key lines, each ended
// by CR LF. A changed starting value, key order or line end breaks the tests that compare with
// this text.
const char *const initial_file = "[Startbedingung]\r\n"
                                 "Kanal1=0\r\n"
                                 "Kanal2=0\r\n"
                                 "Dauer=1000\r\n"
                                 "[Verzoegerung]\r\n"
                                 "Kanal1=0\r\n"
                                 "Kanal2=0\r\n"
                                 "[Dauer]\r\n"
                                 "Kanal1_0=250\r\n"
                                 "Kanal1_1=250\r\n"
                                 "Kanal2_0=250\r\n"
                                 "Kanal2_1=250\r\n"
                                 "[Durchlaeufe]\r\n"
                                 "Anzahl=0\r\n"
                                 "[Bitmuster]\r\n"
                                 "Kanal1=10101001101101100101010\r\n"
                                 "Kanal2=10101001101101100101010\r\n";

// The order of the members matters: memory has to be built before form, which is made from it.
// Google Test creates a new fixture object for each test, so neither field values nor files carry
// over to the next one.
class PatternFileTest : public ::testing::Test {
protected:
  // Runs after the members are built, so form already stands on memory when the starting values go
  // in. Both share one storage, which is why the values are then seen through form.
  void SetUp() override { init_memory_form(memory); }

  std::string text(ControlId id) { return get_field_text(form, id); }

  // Every field's text, to compare whole forms.
  static std::vector<std::string> fields(MemoryForm &m) {
    // A second form over the same memory, so it reads what a test has set through its own form.
    const ParameterForm f = memory_form(m);
    std::vector<std::string> all;
    // Relies on the control ids being consecutive. The 12 texts come out as start conditions 1 and
    // 2, their duration, delays 1 and 2, the four durations, the run count and patterns 1 and 2;
    // the expected lists further down follow this order.
    for (ControlId id = control::start_condition_ch1; id <= control::pattern_ch2; ++id) {
      all.push_back(get_field_text(f, id));
    }
    return all;
  }

  TempFolder folder;
  MemoryForm memory{};
  ParameterForm form = memory_form(memory);
};

TEST_F(PatternFileTest, InitialSetUpSavesAsExactlyThe17Lines) {
  const std::string path = folder.file("initial.bmu");
  ASSERT_TRUE(write_pattern_file(form, path));
  const std::string saved = read_bytes(path);
  // By section the bytes add up as 50 + 36 + 65 + 25 + 77 = 253, with two bytes for each line end.
  EXPECT_EQ(saved.size(), 253u);
  EXPECT_EQ(saved, initial_file);
}

// A save stores what the fields hold without judging it, so text that is no usable number, such as
// 12x, has to reach the file and come back unchanged.
TEST_F(PatternFileTest, OddValuesSurviveASaveAndLoad) {
  set_field_int(form, control::start_condition_ch1, 2); // nothing selected
  set_field_int(form, control::start_condition_ch2, 1);
  set_field_text(form, control::start_condition_duration, "-1");
  set_field_text(form, control::delay_ch1, "");
  // One more than 2147483647, the largest signed 32-bit number, so a detour through such an
  // integer would alter it.
  set_field_text(form, control::delay_ch2, "2147483648");
  set_field_text(form, control::run_count, "12x");
  set_field_text(form, control::pattern_ch1, std::string(255, '1'));
  // Beyond the write buffer, so that it is written out more than once.
  set_field_text(form, control::pattern_ch2, std::string(5000, '0'));
  const std::string path = folder.file("odd.bmu");
  ASSERT_TRUE(write_pattern_file(form, path));
  EXPECT_EQ(read_bytes(path), "[Startbedingung]\r\nKanal1=\r\nKanal2=1\r\nDauer=-1\r\n"
                              "[Verzoegerung]\r\nKanal1=\r\nKanal2=2147483648\r\n"
                              "[Dauer]\r\nKanal1_0=250\r\nKanal1_1=250\r\nKanal2_0=250\r\n"
                              "Kanal2_1=250\r\n[Durchlaeufe]\r\nAnzahl=12x\r\n[Bitmuster]\r\n"
                              "Kanal1=" +
                                  std::string(255, '1') + "\r\nKanal2=" + std::string(5000, '0') +
                                  "\r\n");

  MemoryForm loaded_memory{};
  init_memory_form(loaded_memory);
  const ParameterForm loaded = memory_form(loaded_memory);
  // A new form holds 0 here. With 99 in its place, the empty text expected below can only come
  // from the empty value in the file.
  set_field_text(loaded, control::delay_ch1, "99");
  load_pattern_file_from(loaded, path);
  // The one value here that changes its meaning on the way: no selection is written as an empty
  // value, and a load takes an empty start condition as 0.
  EXPECT_EQ(get_field_text(loaded, control::start_condition_ch1), "0") << "empty reads as 0";
  EXPECT_EQ(get_field_text(loaded, control::start_condition_ch2), "1");
  EXPECT_EQ(get_field_text(loaded, control::start_condition_duration), "-1");
  EXPECT_EQ(get_field_text(loaded, control::delay_ch1), "");
  EXPECT_EQ(get_field_text(loaded, control::delay_ch2), "2147483648");
  EXPECT_EQ(get_field_text(loaded, control::run_count), "12x");
  // A full pattern comes back whole, a longer one as much of it as the field takes.
  EXPECT_EQ(get_field_text(loaded, control::pattern_ch1), std::string(255, '1'));
  EXPECT_EQ(get_field_text(loaded, control::pattern_ch2), std::string(255, '0'));
}

TEST_F(PatternFileTest, ALoadSeesTheFileAsLastSaved) {
  // The profile functions may keep a file they have read; a file saved since must not read old.
  const std::string path = folder.file("again.bmu");
  ASSERT_TRUE(write_pattern_file(form, path));
  // Gives a cache the chance to hold the file while its run count is still 0.
  load_pattern_file_from(form, path);
  set_field_text(form, control::run_count, "42");
  ASSERT_TRUE(write_pattern_file(form, path));
  // Neither the old 0 nor the saved 42, so a load that read a stale file and a load that changed
  // nothing would both fail the check.
  set_field_text(form, control::run_count, "7");
  load_pattern_file_from(form, path);
  EXPECT_EQ(text(control::run_count), "42");
}

// Section and key together find a value, not its position. Anzahl=77 under [Extra] must not pass
// for the run count, which is the 5 under [Durchlaeufe]; [bitmuster] counts in spite of its small
// letter, and the unknown key Kommentar is passed over.
TEST_F(PatternFileTest, LoadingLooksEachValueUpWhereverItStands) {
  const std::string path = folder.file("shuffled.bmu");
  write_bytes(path, "\r\n[bitmuster]\r\nKanal2=0011\r\nKommentar=x\r\nKanal1=1100\r\n\r\n"
                    "[Extra]\r\nAnzahl=77\r\n[Durchlaeufe]\r\nAnzahl=5\r\n"
                    "[Dauer]\r\nKanal2_1=4\r\nKanal2_0=3\r\nKanal1_1=2\r\nKanal1_0=1\r\n"
                    "[Verzoegerung]\r\nKanal2=8\r\n\r\nKanal1=7\r\n"
                    "[Startbedingung]\r\nDauer=6\r\nKanal2=-1\r\nKanal1=1\r\n");
  // Selected beforehand, so that the empty second text in the expected list proves that Kanal2=-1
  // clears the selection.
  set_field_int(form, control::start_condition_ch2, 1);
  load_pattern_file_from(form, path);
  EXPECT_EQ(fields(memory), (std::vector<std::string>{"1", "", "6", "7", "8", "1", "2", "3", "4",
                                                      "5", "1100", "0011"}));
}

// A load does not keep old values for keys it cannot find. They read as empty text, which empties
// a text field and sets a start condition to 0.
TEST_F(PatternFileTest, KeysTheFileLacksEmptyTheirFields) {
  const std::string path = folder.file("sparse.bmu");
  write_bytes(path, "[Bitmuster]\r\nKanal1=1\r\n");
  // Differs from the 0 expected afterwards, so the load must have set it.
  set_field_int(form, control::start_condition_ch1, 1);
  load_pattern_file_from(form, path);
  EXPECT_EQ(fields(memory),
            (std::vector<std::string>{"0", "0", "", "", "", "", "", "", "", "", "1", ""}));

  // An empty file can still be read, so it counts as one that lacks its keys and empties the form.
  // The form is set up again first, so that values such as 1000 and 250 are there to be emptied.
  write_bytes(path, "");
  init_memory_form(memory);
  load_pattern_file_from(form, path);
  EXPECT_EQ(fields(memory),
            (std::vector<std::string>{"0", "0", "", "", "", "", "", "", "", "", "", ""}));
}

TEST_F(PatternFileTest, AFileThatCannotBeReadLeavesTheFormAsItWas) {
  set_field_int(form, control::start_condition_ch1, 1);
  set_field_text(form, control::pattern_ch1, "111");
  // Taken after two changes, so it differs both from the starting values and from an emptied form;
  // a load that reset or cleared the fields would be noticed.
  const std::vector<std::string> before = fields(memory);
  load_pattern_file_from(form, folder.file("missing.bmu"));
  EXPECT_EQ(fields(memory), before);
  std::filesystem::create_directory(folder.path / "folder.bmu");
  load_pattern_file_from(form, folder.file("folder.bmu"));
  EXPECT_EQ(fields(memory), before);
  // Looking for a file must not create it.
  EXPECT_FALSE(file_exists(folder.file("missing.bmu")));
  // Nothing of a file too large for a pattern file is taken, though it begins as one.
  write_bytes(folder.file("large.bmu"), initial_file + std::string(max_pattern_file_size, ' '));
  load_pattern_file_from(form, folder.file("large.bmu"));
  EXPECT_EQ(fields(memory), before);
  // The text at the start of the file holds two patterns of 23 characters, yet a file refused for
  // its size reports no lengths.
  EXPECT_EQ(stored_pattern_lengths(read_pattern_snapshot(folder.file("large.bmu"))),
            (std::array<int32_t, 2>{0, 0}));
#ifndef _WIN32
  // Mode 0600 lets the owner read the FIFO, so it is the kind of file and not a lack of rights
  // that makes the load leave it alone.
  ASSERT_EQ(mkfifo(folder.file("fifo.bmu").c_str(), 0600), 0);
  load_pattern_file_from(form, folder.file("fifo.bmu"));
  EXPECT_EQ(fields(memory), before);
#endif
}

// The extension is added, not exchanged: muster.txt becomes muster.txt.bmu. A name that already
// ends in it keeps its own spelling, capitals included.
TEST(PatternExtension, AppendsBmuUnlessTheNameEndsInItInAnyCase) {
  EXPECT_EQ(ensure_pattern_extension("muster"), "muster.bmu");
  EXPECT_EQ(ensure_pattern_extension("C:\\A\\MUSTER.BMU"), "C:\\A\\MUSTER.BMU");
  EXPECT_EQ(ensure_pattern_extension("Muster.bMu"), "Muster.bMu");
  EXPECT_EQ(ensure_pattern_extension("muster.txt"), "muster.txt.bmu");
  // Shorter than the extension itself, so a comparison of the last four characters has to look at
  // the length first.
  EXPECT_EQ(ensure_pattern_extension("mu"), "mu.bmu");
}

TEST_F(PatternFileTest, SavingOverAFileReplacesIt) {
  const std::string path = folder.file("old.bmu");
  // Far longer than the 253 bytes that follow, so writing over it without cutting it off would
  // leave a tail of x.
  write_bytes(path, std::string(10000, 'x'));
  EXPECT_TRUE(write_pattern_file(form, path));
  EXPECT_EQ(read_bytes(path), initial_file);
  EXPECT_EQ(count_entries(folder.path), 1) << "no temporary file is left";
}

TEST_F(PatternFileTest, SavingWhereNoFileCanBeCreatedFails) {
  write_bytes(folder.file("plain"), "keep");
  // Two parents that cannot hold a file: absent does not exist, and plain is an ordinary file,
  // which must come through untouched.
  for (const std::string &path : {folder.file("absent/p.bmu"), folder.file("plain") + "/p.bmu"}) {
    EXPECT_FALSE(write_pattern_file(form, path)) << path;
  }
  EXPECT_EQ(read_bytes(folder.file("plain")), "keep");
  // The one entry is plain, so a save does not create the folder that its path lacks.
  EXPECT_EQ(count_entries(folder.path), 1);
}

TEST_F(PatternFileTest, AFailedReplaceLeavesTheTargetAsItWas) {
  // A folder of the target's name cannot be replaced by a file.
  const std::string path = folder.file("taken.bmu");
  std::filesystem::create_directory(path);
  // Makes the folder non-empty and gives the test content to find again after the failed save.
  write_bytes(folder.file("taken.bmu/inside"), "keep");
  EXPECT_FALSE(write_pattern_file(form, path));
  EXPECT_EQ(read_bytes(folder.file("taken.bmu/inside")), "keep");
  // Only direct entries are counted: the folder taken.bmu is the one, and the file inside it does
  // not add to it.
  EXPECT_EQ(count_entries(folder.path), 1) << "the temporary file is removed";
}

TEST_F(PatternFileTest, OnlyAReadableFileWithAKnownSectionIsAPatternFile) {
  struct Case {
    const char *name;
    const char *content; // nullptr: no file
    PatternFileState state;
  };
  const Case cases[] = {
      {"missing", nullptr, PatternFileState::missing},
      {"empty", "", PatternFileState::not_a_pattern_file},
      {"other sections", "[Fenster]\r\nX=1\r\n", PatternFileState::not_a_pattern_file},
      {"keys without their section", "Kanal1=0101\r\n", PatternFileState::not_a_pattern_file},
      {"one section, any case", "[bitmuster]\r\nKanal1=1\r\n", PatternFileState::pattern_file},
      {"as saved", initial_file, PatternFileState::pattern_file},
  };
  // The name of a row becomes its file name, so names have to differ. All rows share one folder,
  // and the missing row must not find a file that another row wrote.
  for (const Case &c : cases) {
    const std::string path = folder.file(std::string(c.name) + ".bmu");
    if (c.content != nullptr) {
      write_bytes(path, c.content);
    }
    EXPECT_EQ(inspect_pattern_file(path), c.state) << c.name;
  }
  const std::string large = folder.file("large.bmu");
  // Begins with known sections and exceeds the limit by 253 bytes, so the size has to decide
  // before the content does.
  write_bytes(large, initial_file + std::string(max_pattern_file_size, ' '));
  EXPECT_EQ(inspect_pattern_file(large), PatternFileState::too_large);
  EXPECT_EQ(inspect_pattern_file(folder.path.string()), PatternFileState::not_a_regular_file)
      << "a folder";
#ifdef _WIN32
  // The null device answers to this name in whatever folder it is asked for, and has to be told
  // from a file by its type.
  EXPECT_EQ(inspect_pattern_file("NUL"), PatternFileState::not_a_regular_file);
#else
  write_bytes(folder.file("plain"), initial_file);
  // The system reports that a part of the path is not a folder, which is another error than a file
  // that does not exist; hence unreadable and not missing.
  EXPECT_EQ(inspect_pattern_file(folder.file("plain/p.bmu")), PatternFileState::unreadable)
      << "a file as a folder";
  // A FIFO without a writer would block a reader for good, a device would be read without end.
  ASSERT_EQ(mkfifo(folder.file("fifo.bmu").c_str(), 0600), 0);
  for (const std::string &path : {folder.file("fifo.bmu"), std::string("/dev/zero")}) {
    EXPECT_EQ(inspect_pattern_file(path), PatternFileState::not_a_regular_file) << path;
  }
#endif
}

TEST_F(PatternFileTest, TheTextIsWhatASaveWrites) {
  // Moves the form away from its starting values, so a text made from fixed defaults would not
  // match.
  set_field_text(form, control::pattern_ch2, "0");
  const std::string path = folder.file("t.bmu");
  ASSERT_TRUE(write_pattern_file(form, path));
  EXPECT_EQ(pattern_file_text(form), read_bytes(path));
}

#ifdef _WIN32
TEST_F(PatternFileTest, AReadOnlyFileIsNotReplaced) {
  const std::string path = folder.file("locked.bmu");
  write_bytes(path, "old");
  // Set only once the old content is written, since a read-only file cannot be opened for writing.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(write_pattern_file(form, path));
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(count_entries(folder.path), 1);
  // Windows refuses to delete a read-only file, so the attribute is taken off before the test
  // ends. The checks above are EXPECTs, which let the test run on to this line.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The replacement is a new file, so the hidden attribute has to be carried over to it from the old
// one.
TEST_F(PatternFileTest, AHiddenFileIsReplacedAndStaysHidden) {
  const std::string path = folder.file("hidden.bmu");
  write_bytes(path, "old");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(write_pattern_file(form, path));
  EXPECT_EQ(read_bytes(path), initial_file);
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}
#else
TEST_F(PatternFileTest, AWriteThatFailsHalfwayLeavesTheOldFile) {
  const std::string path = folder.file("old.bmu");
  write_bytes(path, "old");
  // Files may grow to 100 bytes only, so the 253 bytes fail part way, even for root.
  std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process,
  // which is what lets the save report its failure.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
  // again, so the restore below depends on that one staying as it was.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  // The result is kept and checked later, because a failure message written to a log file now
  // would run into the 100-byte limit too.
  const bool written = write_pattern_file(form, path);
  setrlimit(RLIMIT_FSIZE, &saved);
  // Comes after the limit is lifted; in the other order a write in between could end the process.
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(written);
  EXPECT_EQ(read_bytes(path), "old");
  EXPECT_EQ(count_entries(folder.path), 1);
}

TEST_F(PatternFileTest, SavingOverALinkReplacesTheFileItPointsTo) {
  // The link's folder and the file's differ: the temporary file must lie beside the file, where
  // the rename is atomic.
  std::filesystem::create_directory(folder.path / "real");
  const std::string file = folder.file("real/set-up.bmu");
  write_bytes(file, "old");
  // Unlike the 0644 that a new file gets under the common umask 022, so kept permissions can be
  // told from fresh ones.
  chmod(file.c_str(), 0640);
  std::filesystem::create_directory(folder.path / "links");
  // The relative target counts from the folder links, where this link lies. Taken from the folder
  // of two.bmu, where the save starts, it would lead outside the temporary folder.
  std::filesystem::create_symlink("../real/set-up.bmu", folder.path / "links/one.bmu");
  std::filesystem::create_symlink(folder.path / "links/one.bmu", folder.path / "two.bmu");
  // The save has to follow two links, two.bmu to links/one.bmu to real/set-up.bmu, and replace
  // only the last of them.
  ASSERT_TRUE(write_pattern_file(form, folder.file("two.bmu")));
  EXPECT_EQ(read_bytes(file), initial_file);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "two.bmu"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "links/one.bmu"));
  struct stat info {};
  stat(file.c_str(), &info);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(count_entries(folder.path / "real"), 1) << "no temporary file is left";
  EXPECT_EQ(count_entries(folder.path / "links"), 1);
}

// A link whose target does not exist yet is still followed, so the new file appears in real and
// the link stays a link.
TEST_F(PatternFileTest, ALinkToNoFileGetsItsFileAndALoopFails) {
  std::filesystem::create_directory(folder.path / "real");
  std::filesystem::create_symlink("real/new.bmu", folder.path / "dangling.bmu");
  ASSERT_TRUE(write_pattern_file(form, folder.file("dangling.bmu")));
  EXPECT_EQ(read_bytes(folder.file("real/new.bmu")), initial_file);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "dangling.bmu"));

  std::filesystem::create_symlink("loop-b.bmu", folder.path / "loop-a.bmu");
  std::filesystem::create_symlink("loop-a.bmu", folder.path / "loop-b.bmu");
  // Each link leads to the other, so following them must come to an end and report failure instead
  // of replacing one of them by a file.
  EXPECT_FALSE(write_pattern_file(form, folder.file("loop-a.bmu")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path / "loop-a.bmu"));
  EXPECT_EQ(count_entries(folder.path), 4) << "real, dangling.bmu and the two links";
}

TEST_F(PatternFileTest, AReplacedFileKeepsItsPermissions) {
  const std::string path = folder.file("shared.bmu");
  write_bytes(path, "old");
  // Set after the file is created, because chmod is not subject to the umask and so gives exactly
  // 0640.
  chmod(path.c_str(), 0640);
  EXPECT_TRUE(write_pattern_file(form, path));
  struct stat info {};
  stat(path.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(read_bytes(path), initial_file);
}
#endif

} // namespace
