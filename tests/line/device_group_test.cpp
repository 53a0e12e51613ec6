// The group of a device that refuses a user, as the message about it needs it: the group's name
// and whether its members may read and write the device.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "line/device_group.h"
#include "line/line_settings.h"
#include "line/serial_port.h"
#include "tests/files/temp_folder.h"

namespace {

TEST(DeviceGroup, TheGroupAndWhetherItMayReadAndWrite) {
  TempFolder folder;
  const std::string device = folder.file("ttyTEST");
  ASSERT_TRUE(write_bytes(device, ""));
  const struct {
    mode_t mode;
    bool may_read_write;
  } cases[] = {{0660, true}, {0666, true}, {0600, false}, {0640, false}, {0620, false}};
  for (const auto &c : cases) {
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    const DeviceGroup g = device_group(device);
    EXPECT_TRUE(g.known);
    EXPECT_EQ(g.id, static_cast<int32_t>(getegid())) << std::oct << c.mode;
    EXPECT_EQ(g.may_read_write, c.may_read_write) << std::oct << c.mode;
  }
  EXPECT_FALSE(device_group(folder.file("missing")).known) << "nothing to look at";
}

// A group's name as the system's own lookup gives it; a group without a name shows its number.
TEST(DeviceGroup, AGroupIsNamedAsTheSystemNamesIt) {
  for (const char *name : {"root", "dialout", "tty"}) {
    if (const group *g = getgrnam(name)) {
      EXPECT_EQ(group_name(static_cast<int32_t>(g->gr_gid)), name);
    }
  }
  const gid_t nameless = 54321;
  ASSERT_EQ(getgrgid(nameless), nullptr);
  EXPECT_EQ(group_name(nameless), "54321");
}

// The open that is refused brings the group along; root is refused nothing, so only another
// user sees it.
TEST(DeviceGroup, ARefusedOpenCarriesTheGroup) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root opens a device without permissions";
  }
  TempFolder folder;
  const std::string device = folder.file("ttyTEST");
  ASSERT_TRUE(write_bytes(device, ""));
  ASSERT_EQ(chmod(device.c_str(), 0), 0);
  const Line line = open_serial_line(device, LineSettings{});
  EXPECT_FALSE(line_is_open(line));
  EXPECT_EQ(line.failure.kind, LineFailureKind::port_refused);
  EXPECT_TRUE(line.failure.group.known);
  EXPECT_EQ(line.failure.group.id, static_cast<int32_t>(getegid()));
  EXPECT_FALSE(line.failure.group.may_read_write);
}

} // namespace
