#include "device/serial.h"

#include <windows.h>

#include <climits>

namespace {

HANDLE handle_of(const SerialLink &link) { return static_cast<HANDLE>(link.handle); }

constexpr size_t max_port_name = 59;

} // namespace

std::optional<SerialLink> open_link(const std::string &port) {
  const std::string path = "\\\\.\\" + port.substr(0, max_port_name);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  // The queue sizes are a request the driver may ignore; the link works with what it has.
  SetupComm(h, 1024, 1024);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    CloseHandle(h);
    return std::nullopt;
  }
  // Only the line settings change; DTR, DSR and XON/XOFF handling stay as the port had them.
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fParity = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  if (!SetCommState(h, &dcb)) {
    CloseHandle(h);
    return std::nullopt;
  }

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = 100;
  timeouts.ReadTotalTimeoutMultiplier = 10;
  timeouts.ReadTotalTimeoutConstant = 100;
  timeouts.WriteTotalTimeoutMultiplier = 100;
  timeouts.WriteTotalTimeoutConstant = 10;
  SetCommTimeouts(h, &timeouts);
  return SerialLink{h};
}

int32_t write_link(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  DWORD written = 0;
  if (!WriteFile(handle_of(link), bytes, static_cast<DWORD>(count), &written, nullptr)) {
    return 0;
  }
  return static_cast<int32_t>(written);
}

int32_t bytes_waiting(SerialLink &link) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(handle_of(link), &errors, &status)) {
    return 0;
  }
  return status.cbInQue > static_cast<DWORD>(INT32_MAX) ? INT32_MAX
                                                        : static_cast<int32_t>(status.cbInQue);
}

int32_t read_link(SerialLink &link, uint8_t *buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  DWORD got = 0;
  if (!ReadFile(handle_of(link), buffer, static_cast<DWORD>(count), &got, nullptr)) {
    return 0;
  }
  return static_cast<int32_t>(got);
}

void close_link(SerialLink &link) {
  CloseHandle(handle_of(link));
  link.handle = INVALID_HANDLE_VALUE;
}
