// The native list of serial ports, from folders that stand in for /dev/serial/by-id,
// /sys/class/tty and /dev.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "line/serial_ports.h"

// GoogleTest finds this by argument-dependent lookup, so it stays in the entry's own namespace,
// outside the unnamed one below; a failed comparison then shows name, kind number and detail.
void PrintTo(const SerialPortEntry &e, std::ostream *out) {
  *out << "{" << e.name << " " << static_cast<int>(e.kind) << " " << e.detail << "}";
}

namespace {

namespace fs = std::filesystem;

// A fresh temporary folder that goes away with the object. The path stays empty when none could be
// made, so a test asserts on it before building paths from it.
struct Folder {
  fs::path path;
  Folder() {
    std::string name = (fs::temp_directory_path() / "zaft-ports-XXXXXX").string();
    if (mkdtemp(name.data()) != nullptr) {
      path = name;
    }
  }
  ~Folder() {
    // With an error code a failed removal is reported here instead of thrown out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
};

void put(const fs::path &file, const std::string &content) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the content is in the file
  // before the ports are listed.
  std::ofstream(file) << content;
}

using K = SerialPortDetailKind;

TEST(SerialPorts, EachPortComesWithWhatTheSystemSaysOfIt) {
  Folder f;
  ASSERT_FALSE(f.path.empty());
  // The names end in a slash because a port's path is the folder and the file name simply joined,
  // as in the expected entries below.
  const SerialPortFolders folders{(f.path / "by-id").string() + "/",
                                  (f.path / "class").string() + "/",
                                  (f.path / "dev").string() + "/"};
  fs::create_directories(f.path / "by-id");
  fs::create_symlink("../../ttyUSB0", f.path / "by-id" / "usb-FTDI_A-if00-port0");
  // A link whose device is unplugged still leads somewhere.
  fs::create_symlink("../../ttyACM0", f.path / "by-id" / "usb-Arduino-if00");
  put(f.path / "by-id" / "not-a-link", "");
  struct Tty {
    const char *name;
    bool device, node;
    const char *type; // nullptr: no type file
  };
  const Tty ttys[] = {
      {"ttyS0", true, true, "4\n"},                                         // a UART
      {"ttyS1", true, true, "0\n"},                                         // none behind the node
      {"ttyUSB0", true, true, nullptr},  {"ttyACM0", true, false, nullptr}, // no node in /dev
      {"ttyUSB1", false, true, nullptr},                                    // no device behind it
      {"tty1", true, true, nullptr}, // a console, not a serial port
  };
  for (const Tty &t : ttys) {
    fs::create_directories(f.path / "class" / t.name);
    if (t.device) {
      fs::create_directory(f.path / "class" / t.name / "device");
    }
    if (t.type != nullptr) {
      put(f.path / "class" / t.name / "type", t.type);
    }
    if (t.node) {
      put(f.path / "dev" / t.name, "");
    }
  }
  // Links come first, then device nodes, both sorted by name. ttyUSB0 appears twice, as a link's
  // target and as a node; its missing type file does not keep it out, while the 0 in ttyS1's does.
  const std::vector<SerialPortEntry> expected = {
      {folders.by_id + "not-a-link", K::none, ""},
      {folders.by_id + "usb-Arduino-if00", K::link_target, "../../ttyACM0"},
      {folders.by_id + "usb-FTDI_A-if00-port0", K::link_target, "../../ttyUSB0"},
      {folders.devices + "ttyS0", K::none, ""},
      {folders.devices + "ttyUSB0", K::none, ""},
  };
  EXPECT_EQ(list_serial_ports_in(folders), expected);
}

TEST(SerialPorts, NoFoldersNoPorts) {
  Folder f;
  ASSERT_FALSE(f.path.empty());
  const std::string gone = (f.path / "gone").string() + "/";
  EXPECT_EQ(list_serial_ports_in({gone, gone, gone}), std::vector<SerialPortEntry>{});
}

} // namespace
