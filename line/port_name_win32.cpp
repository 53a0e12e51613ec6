#include "line/port_name.h"

#include "core/text.h"

#include <windows.h>

namespace {

constexpr size_t max_port_name = 59;

} // namespace

std::string port_device_path(const std::string &port) {
  return "\\\\.\\" + port.substr(0, max_port_name);
}

std::string port_identity(const std::string &port) {
  // The device a name stands for, as the system's device names map it; two spellings of one
  // COM name give the same.
  const std::string name = port.substr(0, max_port_name);
  char target[1024] = {};
  const DWORD n = QueryDosDeviceA(name.c_str(), target, sizeof target);
  return text_upper(n > 0 ? "device:" + std::string(target) : "name:" + name);
}
