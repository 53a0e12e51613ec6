#include "device/serial.h"
#include "device/serial_port.h"

#include "core/system_library.h"
#include "core/text.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <climits>

namespace {

HANDLE handle_of(const SerialLink &link) { return static_cast<HANDLE>(link.handle); }

constexpr size_t max_port_name = 59;

// The system's reason for the last failure, in the system's language, without its line end.
void set_error(LinkOpenError *error) {
  const DWORD code = GetLastError();
  if (error == nullptr) {
    return;
  }
  // The share mode admits no second user: Windows refuses another program's open with
  // ERROR_ACCESS_DENIED, Wine with ERROR_SHARING_VIOLATION.
  error->busy = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
  error->code = static_cast<int32_t>(code);
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() &&
         (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  error->reason = reason.empty() ? "Windows error " + std::to_string(code) : reason;
}

// The timer period that makes Sleep(1) last one millisecond instead of a whole 15.6 ms tick.
// winmm.dll is loaded when the first wait needs it: start-up does not use it.
using TimerPeriodCall = UINT(WINAPI *)(UINT);
struct TimerPeriod {
  TimerPeriodCall begin;
  TimerPeriodCall end;
};
std::atomic<TimerPeriodCall> begin_period{nullptr};
std::atomic<TimerPeriodCall> end_period{nullptr};

TimerPeriod timer_period() {
  if (end_period.load() == nullptr) {
    // Threads that get here together store the same calls.
    begin_period.store(
        reinterpret_cast<TimerPeriodCall>(system_function("winmm.dll", "timeBeginPeriod")));
    end_period.store(
        reinterpret_cast<TimerPeriodCall>(system_function("winmm.dll", "timeEndPeriod")));
  }
  const TimerPeriod period{begin_period.load(), end_period.load()};
  return period.begin != nullptr ? period : TimerPeriod{nullptr, nullptr};
}

// Between looks at the line in a pause: a hang-up ends a pause about this soon.
constexpr DWORD pause_slice_ms = 10;

} // namespace

std::optional<SerialLink> open_link(const std::string &port, LinkOpenError *error) {
  const std::string path = port_device_path(port);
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
  // Whatever an earlier exchange left on the line is not this exchange's reply.
  if (!PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR)) {
    set_error(error);
    CloseHandle(h);
    return std::nullopt;
  }
  return SerialLink{&serial_ops, h, nullptr, {}, {}, {}, nullptr};
}

int32_t serial_write(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  DWORD written = 0;
  // A write time-out succeeds with fewer bytes written.
  const BOOL ok = WriteFile(handle_of(link), bytes, static_cast<DWORD>(count), &written, nullptr);
  trace_link_bytes(link, TraceDirection::written, bytes, static_cast<int32_t>(written));
  return ok ? static_cast<int32_t>(written) : link_failed;
}

int32_t serial_bytes_waiting(SerialLink &link) {
  DWORD errors = 0;
  COMSTAT status{};
  // An adapter that was pulled out fails the request.
  if (!ClearCommError(handle_of(link), &errors, &status)) {
    return link_failed;
  }
  return status.cbInQue > static_cast<DWORD>(INT32_MAX) ? INT32_MAX
                                                        : static_cast<int32_t>(status.cbInQue);
}

int32_t serial_wait(SerialLink &link, int32_t timeout_ms) {
  // A synchronous handle offers no wait for received bytes with a time limit (WaitCommEvent
  // would block without one), so the queue is asked every millisecond.
  const auto deadline = deadline_in(timeout_ms);
  int32_t waiting = serial_bytes_waiting(link);
  if (waiting != 0 || timeout_ms <= 0) {
    return waiting;
  }
  const TimerPeriod period = timer_period();
  if (period.end != nullptr) {
    period.begin(1);
  }
  while (waiting == 0 && LinkClock::now() < deadline) {
    Sleep(1);
    waiting = serial_bytes_waiting(link);
  }
  if (period.end != nullptr) {
    period.end(1);
  }
  return waiting;
}

int32_t serial_read(SerialLink &link, uint8_t *buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  DWORD got = 0;
  if (!ReadFile(handle_of(link), buffer, static_cast<DWORD>(count), &got, nullptr)) {
    return link_failed;
  }
  // A read that brought nothing may be a quiet line or a line that is gone; the queue tells.
  if (got == 0) {
    return serial_bytes_waiting(link) == link_failed ? link_failed : 0;
  }
  trace_link_bytes(link, TraceDirection::read, buffer, static_cast<int32_t>(got));
  return static_cast<int32_t>(got);
}

bool serial_pause(SerialLink &link, int32_t timeout_ms) {
  // The line is looked at between slices of the pause; no finer timer period is needed.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    Sleep(static_cast<DWORD>(left) < pause_slice_ms ? static_cast<DWORD>(left) : pause_slice_ms);
    if (serial_bytes_waiting(link) == link_failed) {
      return false;
    }
  }
  return true;
}

void serial_close(SerialLink &link) {
  CloseHandle(handle_of(link));
  link.handle = INVALID_HANDLE_VALUE;
}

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
