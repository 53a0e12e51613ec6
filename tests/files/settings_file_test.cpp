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

namespace {

TEST(SettingsFile, ReadsPositionAndPortWithTheirDefaults) {
  struct Case {
    const char *name;
    std::string content;
    int32_t x, y;
    const char *port;
  };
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
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.substr(dir.size() - 1), separator);
  EXPECT_EQ(settings_path(), dir + "zaft1.ini");
  EXPECT_TRUE(file_exists(dir + program));
}

#ifndef _WIN32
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
// zaft1.ini under ~/.config is then some other setting's and is not taken.
TEST(SettingsFile, TheUsersFileIsInXdgConfigHomeInsteadOfDotConfig) {
  TempFolder folder;
  const std::string home = folder.file("home"), config = folder.file("config");
  const std::string at_home = home + "/.config/zaft1/zaft1.ini";
  std::filesystem::create_directories(home + "/.config/zaft1");
  std::filesystem::create_directories(config + "/zaft1");
  ASSERT_TRUE(write_bytes(at_home, "[Kommunikation]\r\nCOM=COM2\r\n"));
  ASSERT_FALSE(file_exists(settings_path())) << "a file beside the tests would be found first";
  const ScopedEnv home_is("HOME", home.c_str());
  struct Case {
    const char *config_home; // nullptr: unset
    std::string users;       // the user's file searched
    bool found_at_home;
  };
  const Case cases[] = {
      {config.c_str(), config + "/zaft1/zaft1.ini", false},
      {"", at_home, true},
      {nullptr, at_home, true},
  };
  for (const Case &c : cases) {
    const ScopedEnv config_is("XDG_CONFIG_HOME", c.config_home);
    const char *shown = c.config_home == nullptr ? "(unset)" : c.config_home;
    EXPECT_EQ(settings_search_paths(),
              (std::vector<std::string>{settings_path(), c.users, "/etc/zaft1/zaft1.ini"}))
        << shown;
    EXPECT_EQ(find_settings_file() == at_home, c.found_at_home) << shown;
  }
}
#endif

} // namespace
