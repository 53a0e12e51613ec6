// The settings file as data: what is read from it and what is written, on both platforms' profile
// access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/settings.h"
#include "tests/files/temp_folder.h"

#ifndef _WIN32
#include <unistd.h>
#endif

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

// A file that is there is used or refused; only a name that leads nowhere is passed over.
TEST(SettingsFile, AFileThatIsThereButCannotBeReadIsNotPassedOver) {
  TempFolder folder;
  const std::string file = folder.file("zaft1.ini");
  ASSERT_TRUE(write_bytes(file, "[Kommunikation]\r\nCOM=COM2\r\n"));
  const std::string large = folder.file("large.ini");
  ASSERT_TRUE(write_bytes(large, std::string(max_settings_file_size + 1, ';')));
  const struct {
    std::string path;
    FileAccess access;
  } cases[] = {
      {file, FileAccess::readable},
      {folder.file("none.ini"), FileAccess::missing},
      {folder.file("no-folder/zaft1.ini"), FileAccess::missing},
      {file + "/zaft1.ini", FileAccess::missing}, // a file where its folder would be
      {folder.path.string(), FileAccess::not_a_regular_file},
      {large, FileAccess::too_large},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(settings_file_access(c.path), c.access) << c.path;
  }
#ifndef _WIN32
  // Root reads every file; anyone else is kept out of one without permissions.
  std::filesystem::permissions(file, std::filesystem::perms::none);
  EXPECT_EQ(settings_file_access(file),
            geteuid() == 0 ? FileAccess::readable : FileAccess::unreadable);
#endif
}

#ifndef _WIN32
// Where the command line looks, in order, for programs in a folder a user unpacked and in the
// system's folders, with the variables as a user's environment may hold them.
TEST(SettingsFile, TheSearchOrderPutsTheUsersFileBeforeTheMachinesAndAPortableFolderFirst) {
  const std::string etc = "/etc/zaft1/zaft1.ini";
  const char *unset = nullptr;
  struct Case {
    const char *name;
    std::string program_dir;
    const char *config_home, *home;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"unpacked, with XDG_CONFIG_HOME",
       "/home/ute/zaft1/",
       "/home/ute/conf",
       "/home/ute",
       {"/home/ute/zaft1/zaft1.ini", "/home/ute/conf/zaft1/zaft1.ini", etc}},
      {"unpacked, XDG_CONFIG_HOME unset",
       "/opt/zaft1/",
       unset,
       "/home/ute",
       {"/opt/zaft1/zaft1.ini", "/home/ute/.config/zaft1/zaft1.ini", etc}},
      {"XDG_CONFIG_HOME empty",
       "/opt/zaft1/",
       "",
       "/home/ute",
       {"/opt/zaft1/zaft1.ini", "/home/ute/.config/zaft1/zaft1.ini", etc}},
      {"XDG_CONFIG_HOME relative is ignored",
       "/opt/zaft1/",
       "conf",
       "/home/ute",
       {"/opt/zaft1/zaft1.ini", "/home/ute/.config/zaft1/zaft1.ini", etc}},
      {"HOME relative too", "/opt/zaft1/", "./conf", "home/ute", {"/opt/zaft1/zaft1.ini", etc}},
      {"neither variable", "/opt/zaft1/", unset, unset, {"/opt/zaft1/zaft1.ini", etc}},
      {"installed in /usr/bin",
       "/usr/bin/",
       "/home/ute/conf",
       "/home/ute",
       {"/home/ute/conf/zaft1/zaft1.ini", "/usr/bin/zaft1.ini", etc}},
      {"installed in /usr/local/bin",
       "/usr/local/bin/",
       unset,
       "/home/ute",
       {"/home/ute/.config/zaft1/zaft1.ini", "/usr/local/bin/zaft1.ini", etc}},
      {"installed, no user's file", "/usr/bin/", unset, unset, {"/usr/bin/zaft1.ini", etc}},
      {"a folder below /usr/bin is no system folder",
       "/usr/bin/zaft1/",
       unset,
       "/home/ute",
       {"/usr/bin/zaft1/zaft1.ini", "/home/ute/.config/zaft1/zaft1.ini", etc}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(settings_search_order(c.program_dir, c.config_home, c.home), c.order) << c.name;
  }
}

// One environment variable set (or unset) for a test's time, put back as it was after.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> before;
  ScopedEnv(const char *variable, const char *value) : name(variable) {
    if (const char *old = std::getenv(variable)) {
      before = old;
    }
    if (value != nullptr) {
      setenv(variable, value, 1);
    } else {
      unsetenv(variable);
    }
  }
  ~ScopedEnv() {
    if (before) {
      setenv(name.c_str(), before->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;
};

// The user's file is $XDG_CONFIG_HOME's where that is set, and then that folder alone: a
// zaft1.ini under ~/.config is then some other setting's and is not taken. The first file that
// is there is the one, readable or not: a folder in the way is not passed over.
TEST(SettingsFile, TheUsersFileIsInXdgConfigHomeInsteadOfDotConfig) {
  TempFolder folder;
  const std::string home = folder.file("home"), config = folder.file("config");
  const std::string at_home = home + "/.config/zaft1/zaft1.ini";
  std::filesystem::create_directories(home + "/.config/zaft1");
  std::filesystem::create_directories(config + "/zaft1");
  std::filesystem::create_directories(folder.file("folder/zaft1/zaft1.ini"));
  ASSERT_TRUE(write_bytes(at_home, "[Kommunikation]\r\nCOM=COM2\r\n"));
  ASSERT_FALSE(file_exists(settings_path())) << "a file beside the tests would be found first";
  const ScopedEnv home_is("HOME", home.c_str());
  const std::string in_the_way = folder.file("folder") + "/zaft1/zaft1.ini";
  struct Case {
    std::string config_home; // "(unset)" for none
    std::string users;       // the user's file searched
    std::string found;
    FileAccess access;
  };
  const Case cases[] = {
      {config, config + "/zaft1/zaft1.ini", "", FileAccess::missing},
      {"", at_home, at_home, FileAccess::readable},
      {"(unset)", at_home, at_home, FileAccess::readable},
      {folder.file("folder"), in_the_way, in_the_way, FileAccess::not_a_regular_file},
  };
  for (const Case &c : cases) {
    const ScopedEnv config_is("XDG_CONFIG_HOME",
                              c.config_home == "(unset)" ? nullptr : c.config_home.c_str());
    const std::vector<std::string> paths = settings_search_paths();
    EXPECT_EQ(paths, (std::vector<std::string>{settings_path(), c.users, "/etc/zaft1/zaft1.ini"}))
        << c.config_home;
    if (file_exists("/etc/zaft1/zaft1.ini") && c.found.empty()) {
      continue; // this machine's own file would be found
    }
    const SettingsLookup found = find_settings_file();
    EXPECT_EQ(found.path, c.found) << c.config_home;
    EXPECT_EQ(found.access, c.access) << c.config_home;
  }
}
#endif

} // namespace
