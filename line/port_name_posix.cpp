#include "line/port_name.h"

#include "core/text.h"

#include <sys/stat.h>

// "COMn" in any letter case names the n-th serial port, /dev/ttyS(n-1); a name with a "/" is a
// path; any other name is a path in the current folder (a link made there, ttyUSB0 typed
// there), written so that a message shows where it was looked for.
std::string port_device_path(const std::string &port) {
  if (port.empty() || port.find('/') != std::string::npos) {
    return port;
  }
  // Up to four digits: more name no serial port of a system.
  if (!is_com_name(port) || port.size() > 7) {
    return "./" + port;
  }
  return "/dev/ttyS" + std::to_string(std::stoi(port.substr(3)) - 1);
}

std::string port_identity(const std::string &port) {
  const std::string path = port_device_path(port);
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    return "name:" + (path.empty() ? text_upper(port) : path);
  }
  // A device is the same through every node and link that leads to it.
  if (S_ISCHR(st.st_mode)) {
    return "device:" + std::to_string(st.st_rdev);
  }
  return "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}
