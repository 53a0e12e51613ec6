// The serial ports present, as the system lists them: each one's name, which opens it, and what
// the system says of it. One realisation for each platform (serial_ports_posix.cpp,
// serial_ports_win32.cpp).
#pragma once

#include <string>
#include <vector>

enum class SerialPortDetailKind {
  none,         // the name alone
  link_target,  // the name is a link (under /dev/serial/by-id), detail where it leads as read
  driver_device // detail is the driver's device behind the COM name ("\Device\Serial0")
};

struct SerialPortEntry {
  std::string name; // as a port is named to open it: "/dev/ttyUSB0", "COM3"
  SerialPortDetailKind kind;
  std::string detail; // "" for none

  bool operator==(const SerialPortEntry &) const = default;
};

// Natively first the stable names under /dev/serial/by-id, then the ttyS, ttyUSB and ttyACM
// ports, each group sorted by name; on Windows the system's own list in its order.
std::vector<SerialPortEntry> list_serial_ports();

#ifndef _WIN32
// Where the list comes from natively, each folder with its closing "/"; other folders than the
// system's for the tests.
struct SerialPortFolders {
  std::string by_id;     // the stable names: "/dev/serial/by-id/"
  std::string tty_class; // a folder per tty the kernel knows: "/sys/class/tty/"
  std::string devices;   // the device nodes: "/dev/"
};
std::vector<SerialPortEntry> list_serial_ports_in(const SerialPortFolders &folders);
#endif
