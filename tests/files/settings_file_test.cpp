// The settings file as data: what is read from it and what is written, on both platforms' profile
// access.
#include <gtest/gtest.h>

#include <string>

#include "files/settings.h"
#include "tests/files/temp_folder.h"

namespace {

TEST(SettingsFile, ReadsPositionAndPortWithTheirDefaults) {
  struct Case {
    const char *name;
    std::string content;
    int32_t x, y;
    const char *port;
  };
  // Anything unusable falls back: a port not on offer gives COM1, while a number is read up to its
  // first non-digit, so 77px gives 77.
  const Case cases[] = {
      {"no file", "", 0, 0, "COM1"},
      {"as stored", "[Fenster]\r\nX=-12\r\nY=340\r\n[Kommunikation]\r\nCOM=COM3\r\n", -12, 340,
       "COM3"},
      {"port in small letters", "[Kommunikation]\r\nCOM=com4\r\n", 0, 0, "COM4"},
      {"a port that is not offered", "[Kommunikation]\r\nCOM=COM5\r\n", 0, 0, "COM1"},
      {"a number with text behind it", "[Fenster]\r\nX=77px\r\n", 77, 0, "COM1"},
  };
  for (const Case &c : cases) {
    TempFolder folder;
    const std::string path = folder.file("zaft1.ini");
    // Empty content leaves the file uncreated, so the first row covers a missing file, not an
    // empty one.
    if (!c.content.empty()) {
      write_bytes(path, c.content);
    }
    const AppSettings s = read_settings(path);
    EXPECT_EQ(s.x, c.x) << c.name;
    EXPECT_EQ(s.y, c.y) << c.name;
    EXPECT_EQ(s.port, c.port) << c.name;
    EXPECT_EQ(file_exists(path), !c.content.empty()) << c.name << ": reading creates nothing";
  }
}

TEST(SettingsFile, WrittenValuesReadBackAndOtherLinesStay) {
  TempFolder folder;
  const std::string path = folder.file("zaft1.ini");
  // A section the program does not use is put in first, so the write has to merge into the file
  // rather than replace it.
  write_bytes(path, "[Eigenes]\r\nWert=1\r\n");
  write_settings(path, AppSettings{-5, 1200, "COM2"});
  const AppSettings s = read_settings(path);
  EXPECT_EQ(s.x, -5);
  EXPECT_EQ(s.y, 1200);
  EXPECT_EQ(s.port, "COM2");
  EXPECT_NE(read_bytes(path).find("[Eigenes]\r\nWert=1\r\n"), std::string::npos);
}

TEST(SettingsFile, LiesBesideTheProgram) {
#ifdef _WIN32
  const std::string separator = "\\", program = "settings_file_tests.exe";
#else
  const std::string separator = "/", program = "settings_file_tests";
#endif
  const std::string dir = program_directory();
  // Has to stop the test here: on an empty string size() - 1 wraps round and substr throws.
  ASSERT_FALSE(dir.empty());
  // The directory carries its own trailing separator, which the plain concatenations below depend
  // on.
  EXPECT_EQ(dir.substr(dir.size() - 1), separator);
  EXPECT_EQ(settings_path(), dir + "zaft1.ini");
  // Looks for the test's own executable, so renaming the build target means changing program
  // above.
  EXPECT_TRUE(file_exists(dir + program));
}

} // namespace
