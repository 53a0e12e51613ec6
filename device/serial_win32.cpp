#include "device/serial.h"

#include <windows.h>

#include <mmsystem.h>

#include <chrono>
#include <climits>

namespace {

HANDLE handle_of(const SerialLink &link) { return static_cast<HANDLE>(link.handle); }

constexpr size_t max_port_name = 59;

// The system's reason for the last failure, in the system's language, without its line end.
void set_error(std::string *error) {
  if (error == nullptr) {
    return;
  }
  const DWORD code = GetLastError();
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() &&
         (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  *error = reason.empty() ? "Windows error " + std::to_string(code) : reason;
}

} // namespace

std::optional<SerialLink> open_link(const std::string &port, std::string *error) {
  const std::string path = "\\\\.\\" + port.substr(0, max_port_name);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_error(error);
    return std::nullopt;
  }
  // The queue sizes are a request the driver may ignore; the link works with what it has.
  SetupComm(h, 1024, 1024);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    set_error(error);
    CloseHandle(h);
    return std::nullopt;
  }
  // DTR stays as the port had it. Everything that could eat, stall or change a byte is off:
  // records hold 0x00, 0x11 and 0x13, and another program may have left XON/XOFF, NUL stripping,
  // error replacement or DSR handshaking on the port.
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  if (!SetCommState(h, &dcb)) {
    set_error(error);
    CloseHandle(h);
    return std::nullopt;
  }

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = link_timeout::read_interval_ms;
  timeouts.ReadTotalTimeoutMultiplier = link_timeout::read_per_byte_ms;
  timeouts.ReadTotalTimeoutConstant = link_timeout::read_constant_ms;
  timeouts.WriteTotalTimeoutMultiplier = link_timeout::write_per_byte_ms;
  timeouts.WriteTotalTimeoutConstant = link_timeout::write_constant_ms;
  SetCommTimeouts(h, &timeouts);
  return SerialLink{h};
}

int32_t write_link(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(handle_of(link), bytes, static_cast<DWORD>(count), &written, nullptr);
  trace_link_bytes(TraceDirection::written, bytes, static_cast<int32_t>(written));
  return ok ? static_cast<int32_t>(written) : 0;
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

bool wait_link(SerialLink &link, int32_t timeout_ms) {
  // A synchronous handle offers no wait for received bytes with a time limit (WaitCommEvent
  // would block without one), so the queue is asked every millisecond; the finer timer period
  // makes Sleep(1) last one millisecond on Windows too, not a whole 15.6 ms tick.
  const auto deadline =
      LinkClock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
  timeBeginPeriod(1);
  bool waiting = bytes_waiting(link) > 0;
  while (!waiting && LinkClock::now() < deadline) {
    Sleep(1);
    waiting = bytes_waiting(link) > 0;
  }
  timeEndPeriod(1);
  return waiting;
}

int32_t read_link(SerialLink &link, uint8_t *buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  DWORD got = 0;
  if (!ReadFile(handle_of(link), buffer, static_cast<DWORD>(count), &got, nullptr)) {
    return 0;
  }
  trace_link_bytes(TraceDirection::read, buffer, static_cast<int32_t>(got));
  return static_cast<int32_t>(got);
}

void close_link(SerialLink &link) {
  CloseHandle(handle_of(link));
  link.handle = INVALID_HANDLE_VALUE;
}

LinkClock::time_point LinkClock::now() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  // In two steps, so that the product stays in range however long the machine has been up.
  const int64_t f = frequency.QuadPart;
  const int64_t c = counter.QuadPart;
  return time_point(duration(c / f * 1000000 + c % f * 1000000 / f));
}

void pause_link(std::chrono::milliseconds duration) {
  Sleep(duration.count() > 0 ? static_cast<DWORD>(duration.count()) : 0);
}
