#include "line/serial_ports.h"

#include <windows.h>

std::vector<SerialPortEntry> list_serial_ports() {
  // The system's own list: HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, a value per port whose data is
  // the port's name and whose name is the driver's device.
  std::vector<SerialPortEntry> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD name_size = sizeof name;
    BYTE data[256] = {};
    DWORD data_size = sizeof data - 1;
    DWORD type = 0;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size) !=
        ERROR_SUCCESS) {
      break;
    }
    if (type == REG_SZ) {
      ports.push_back(
          {reinterpret_cast<const char *>(data), SerialPortDetailKind::driver_device, name});
    }
  }
  RegCloseKey(key);
  return ports;
}
