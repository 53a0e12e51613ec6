// The settings file beside the program (here the test program): where the window goes, which
// port is chosen, and what is stored.
#include <cstdio>
#include <string>

#include "files/profile.h"
#include "files/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/ui/window_fixture.h"
#include "ui/settings.h"

namespace {

// Checks how the settings file and the window state are carried into each other by sync_settings.
// Tests of loading write a file, load it and compare the window's position, the selected port and
// the menu marks; tests of storing change the window or the state, store, and read the file back.
// The file lies at one fixed path shared by the tests, so it is removed before and after each of
// them.
class SettingsTest : public WindowTest {
protected:
  void SetUp() override {
    std::remove(settings_path().c_str());
    WindowTest::SetUp();
  }
  void TearDown() override {
    WindowTest::TearDown();
    std::remove(settings_path().c_str());
  }
  POINT position() const {
    RECT r{};
    GetWindowRect(state.window, &r);
    return POINT{r.left, r.top};
  }
  // A menu command minus 3 is its port number. The first mark found sets the number and a further
  // one turns it into -1, so a mark left on an old port is noticed.
  int checked_port() const {
    int found = 0;
    for (MenuCommand c = menu_command::com1; c <= menu_command::com4; ++c) {
      if (GetMenuState(GetMenu(state.window), static_cast<UINT>(c), MF_BYCOMMAND) & MF_CHECKED) {
        found = found == 0 ? c - 3 : -1;
      }
    }
    return found; // 1 to 4, 0 for none, -1 for several
  }
};

TEST_F(SettingsTest, ProgramDirectoryIsTheProgramsFolderWithABackslash) {
  char name[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, name, sizeof name);
  const std::string full = name;
  const std::string dir = program_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  // Searching backwards from position 0 can match only at the start, so 0 means that the full name
  // begins with the folder.
  EXPECT_EQ(full.rfind(dir, 0), 0u);
  EXPECT_EQ(full.substr(dir.size()), "settings_tests.exe");
}

TEST_F(SettingsTest, WithoutAFileTheWindowGoesToTheCornerOnCom1) {
  // Emptied so that the "COM1" below must come from loading.
  state.selected_port.clear();
  sync_settings(state, SettingsDirection::load);
  EXPECT_EQ(position().x, 0);
  EXPECT_EQ(position().y, 0);
  EXPECT_EQ(state.selected_port, "COM1");
  EXPECT_EQ(checked_port(), 1);
  EXPECT_FALSE(IsWindowVisible(state.window)) << "loading does not show the window";
}

// A coordinate is accepted from 0 up to the screen size minus 200, both included, and x and y are
// judged separately. On a screen 1920 wide, 1720 is kept and 1721 is centred. Text is read as far
// as it is a number: "12x" gives 12 and "abc" gives 0.
TEST_F(SettingsTest, EachCoordinateOutsideTheBoundsIsCentred) {
  const int w = GetSystemMetrics(SM_CXSCREEN);
  const int h = GetSystemMetrics(SM_CYSCREEN);
  RECT client{};
  GetClientRect(state.window, &client);
  const int cx = (w - client.right) / 2;
  // The client area does not include the menu bar, so its height is added before centring. With a
  // screen height of 1080, a client height of 500 and a menu of 20, y is 280.
  const int cy = (h - (client.bottom + GetSystemMetrics(SM_CYMENU))) / 2;
  struct Case {
    std::string x, y;
    int want_x, want_y;
  };
  const Case cases[] = {
      {std::to_string(w - 200), std::to_string(h - 200), w - 200, h - 200},
      {std::to_string(w - 199), std::to_string(h - 199), cx, cy},
      {"-1", "-1", cx, cy},
      {"0", "0", 0, 0},
      {std::to_string(w + 300), "77", cx, 77},
      {"33", "-5", 33, cy},
      {"abc", "12x", 0, 12},
  };
  for (const Case &c : cases) {
    write_bytes(settings_path(), "[Fenster]\r\nX=" + c.x + "\r\nY=" + c.y + "\r\n");
    sync_settings(state, SettingsDirection::load);
    EXPECT_EQ(position().x, c.want_x) << c.x;
    EXPECT_EQ(position().y, c.want_y) << c.y;
  }
}

TEST_F(SettingsTest, PortNamesAreReadInAnyCaseAndOthersMeanCom1) {
  struct Case {
    const char *file;
    const char *port;
    int checked;
  };
  const Case cases[] = {
      {"[Kommunikation]\r\nCOM=com3\r\n", "COM3", 3},
      {"[Kommunikation]\r\nCOM=COM4\r\n", "COM4", 4},
      {"[Kommunikation]\r\nCOM=Com2\r\n", "COM2", 2},
      {"[Kommunikation]\r\nCOM=COM5\r\n", "COM1", 1},
      {"[Kommunikation]\r\nCOM= COM3\r\n", "COM3", 3},
      {"[Kommunikation]\r\nCOM=\r\n", "COM1", 1},
      {"[Fenster]\r\nX=5\r\n", "COM1", 1},
  };
  for (const Case &c : cases) {
    // Starts from COM2, so a load that left the port alone would fail in the cases that expect
    // another one.
    select_port(state, menu_command::com2);
    write_bytes(settings_path(), c.file);
    sync_settings(state, SettingsDirection::load);
    EXPECT_EQ(state.selected_port, c.port) << c.file;
    EXPECT_EQ(checked_port(), c.checked) << c.file;
  }
}

TEST_F(SettingsTest, StoringWritesTheOuterPositionAndThePort) {
  SetWindowPos(state.window, nullptr, -40, 123, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Set in the state without touching the menu, which shows that storing takes the port from the
  // state. The mark on COM3 appears with the load further down.
  state.selected_port = "COM3";
  sync_settings(state, SettingsDirection::store);
  const std::string path = settings_path();
  // Storing applies no bounds: the negative position is written as it is, and it is loading that
  // rejects it.
  EXPECT_EQ(read_profile_string("Fenster", "X", path), "-40");
  EXPECT_EQ(read_profile_string("Fenster", "Y", path), "123");
  EXPECT_EQ(read_profile_string("Kommunikation", "COM", path), "COM3");

  // The stored negative X comes back centred, Y as it was.
  sync_settings(state, SettingsDirection::load);
  EXPECT_GT(position().x, 0);
  EXPECT_EQ(position().y, 123);
  EXPECT_EQ(checked_port(), 3);
}

TEST_F(SettingsTest, WithoutAWindowNothingIsStored) {
  const std::string before = "[Fenster]\r\nX=10\r\nY=20\r\n[Kommunikation]\r\nCOM=COM4\r\n";
  write_bytes(settings_path(), before);
  destroy_main_window(state);
  // With the port empty as well, a store that went ahead would visibly change the COM entry.
  state.selected_port.clear();
  sync_settings(state, SettingsDirection::store);
  EXPECT_EQ(read_bytes(settings_path()), before);
  // Gives the state a window again before the fixture's teardown.
  ASSERT_TRUE(create_main_window(state, event_procedures));
}

} // namespace
