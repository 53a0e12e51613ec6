/*
 * Builds the port list from two folder scans: every name in the by-id folder is taken as it
 * stands, then the tty class folder is filtered by name prefix and by a presence check. A device
 * may thus appear twice, under its stable name and its node.
 */
#include "line/serial_ports.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  // A folder that can't be opened gives no names, so a system without by-id links still lists its
  // ttys.
  if (DIR *d = opendir(folder.c_str())) {
    while (const dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(d);
  }
  // readdir promises no order. The sort compares characters, so "ttyUSB10" comes before "ttyUSB2".
  std::sort(names.begin(), names.end());
  return names;
}

std::string first_line(const std::string &path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A ttyS node exists for every port the kernel could drive; only one with a UART behind it
// (type other than 0, "unknown") is a port. USB and ACM nodes exist only while their device is
// plugged in.
bool port_present(const SerialPortFolders &folders, const std::string &name) {
  const std::string sys = folders.tty_class + name;
  struct stat st {};
  if (stat((sys + "/device").c_str(), &st) != 0 ||
      stat((folders.devices + name).c_str(), &st) != 0) {
    return false;
  }
  // A type that can't be read comes back as "", which differs from "0", so the port is kept.
  return name.rfind("ttyS", 0) != 0 || first_line(sys + "/type") != "0";
}

} // namespace

std::vector<SerialPortEntry> list_serial_ports_in(const SerialPortFolders &folders) {
  std::vector<SerialPortEntry> ports;
  for (const std::string &name : names_in(folders.by_id)) {
    char target[4096] = {};
    // readlink adds no terminator and gives -1 for a name that isn't a link, hence the length
    // check.
    const ssize_t n = readlink((folders.by_id + name).c_str(), target, sizeof target - 1);
    const bool linked = n > 0;
    ports.push_back({folders.by_id + name,
                     linked ? SerialPortDetailKind::link_target : SerialPortDetailKind::none,
                     linked ? std::string(target, static_cast<size_t>(n)) : ""});
  }
  for (const std::string &name : names_in(folders.tty_class)) {
    const bool kind =
        name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
    if (kind && port_present(folders, name)) {
      ports.push_back({folders.devices + name, SerialPortDetailKind::none, ""});
    }
  }
  return ports;
}

std::vector<SerialPortEntry> list_serial_ports() {
  return list_serial_ports_in({"/dev/serial/by-id/", "/sys/class/tty/", "/dev/"});
}
