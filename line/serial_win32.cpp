#include "line/serial_port.h"

#include "core/system_library.h"
#include "line/port_name.h"
#include "line/serial_ops.h"

#include <windows.h>

#include <atomic>
#include <climits>

namespace {

struct SerialState {
  HANDLE handle;
};

HANDLE handle_of(const Line &line) { return static_cast<const SerialState *>(line.state)->handle; }

// The system's reason for the last failure, in the system's language, without its line end.
Line refused() {
  const DWORD code = GetLastError();
  LineFailure f{};
  // The share mode admits no second user: Windows refuses another program's open with
  // ERROR_ACCESS_DENIED, Wine with ERROR_SHARING_VIOLATION.
  f.kind = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION
               ? LineFailureKind::port_busy
               : LineFailureKind::port_refused;
  f.system_code = static_cast<int32_t>(code);
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, n);
  while (!reason.empty() &&
         (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  f.system_reason = reason.empty() ? "Windows error " + std::to_string(code) : reason;
  return failed_line(f);
}

Line refused_closing(HANDLE h) {
  Line line = refused();
  CloseHandle(h);
  return line;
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

// The DCB's values, in the order of the settings' enumerations.
constexpr BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
constexpr BYTE stop_bits[] = {ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS};

// DTR stays as the port had it. Everything that could eat, stall or change a byte is off unless
// the settings ask for it: records hold 0x00, 0x11 and 0x13, and another program may have left
// XON/XOFF, NUL stripping, error replacement or DSR handshaking on the port.
void apply(DCB &dcb, const LineSettings &s) {
  dcb.BaudRate = static_cast<DWORD>(s.baud);
  dcb.ByteSize = static_cast<BYTE>(s.data_bits);
  dcb.Parity = parities[static_cast<size_t>(s.parity)];
  dcb.StopBits = stop_bits[static_cast<size_t>(s.stop_bits)];
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fOutxCtsFlow = s.flow == FlowControl::rts_cts ? 1 : 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDsrSensitivity = 0;
  dcb.fOutX = s.flow == FlowControl::xon_xoff ? 1 : 0;
  dcb.fInX = dcb.fOutX;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  dcb.fRtsControl = s.flow == FlowControl::rts_cts ? RTS_CONTROL_HANDSHAKE
                    : s.rts                        ? RTS_CONTROL_ENABLE
                                                   : RTS_CONTROL_DISABLE;
}

int32_t broken(Line &line) {
  fail_line(line, LineFailureKind::line_down);
  return line_broken;
}

} // namespace

int32_t serial_write(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent) {
  DWORD written = 0;
  // A write time-out succeeds with fewer bytes written.
  const BOOL ok = WriteFile(handle_of(line), bytes, static_cast<DWORD>(count), &written, nullptr);
  sent = static_cast<int32_t>(written);
  return ok ? sent : broken(line);
}

int32_t serial_bytes_waiting(Line &line) {
  DWORD errors = 0;
  COMSTAT status{};
  // An adapter that was pulled out fails the request.
  if (!ClearCommError(handle_of(line), &errors, &status)) {
    return broken(line);
  }
  return status.cbInQue > static_cast<DWORD>(INT32_MAX) ? INT32_MAX
                                                        : static_cast<int32_t>(status.cbInQue);
}

int32_t serial_wait(Line &line, int32_t timeout_ms) {
  // A synchronous handle offers no wait for received bytes with a time limit (WaitCommEvent
  // would block without one), so the queue is asked every millisecond.
  const auto deadline = deadline_in(timeout_ms);
  int32_t waiting = serial_bytes_waiting(line);
  if (waiting != 0 || timeout_ms <= 0) {
    return waiting;
  }
  const TimerPeriod period = timer_period();
  if (period.end != nullptr) {
    period.begin(1);
  }
  while (waiting == 0 && LineClock::now() < deadline) {
    Sleep(1);
    waiting = serial_bytes_waiting(line);
  }
  if (period.end != nullptr) {
    period.end(1);
  }
  return waiting;
}

int32_t serial_read(Line &line, uint8_t *buffer, int32_t count) {
  DWORD got = 0;
  if (!ReadFile(handle_of(line), buffer, static_cast<DWORD>(count), &got, nullptr)) {
    return broken(line);
  }
  // A read that brought nothing may be a quiet line or a line that is gone; the queue tells.
  if (got == 0) {
    return serial_bytes_waiting(line) == line_broken ? line_broken : 0;
  }
  return static_cast<int32_t>(got);
}

bool serial_pause(Line &line, int32_t timeout_ms) {
  // The line is looked at between slices of the pause; no finer timer period is needed.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    Sleep(static_cast<DWORD>(left) < pause_slice_ms ? static_cast<DWORD>(left) : pause_slice_ms);
    if (serial_bytes_waiting(line) == line_broken) {
      return false;
    }
  }
  return true;
}

void serial_close(Line &line) {
  auto *s = static_cast<SerialState *>(line.state);
  CloseHandle(s->handle);
  delete s;
}

Line open_serial_line(const std::string &port, const LineSettings &settings) {
  const std::string path = port_device_path(port);
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return refused();
  }
  // The queue sizes are a request the driver may ignore; the line works with what it has.
  SetupComm(h, 1024, 1024);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(h, &dcb)) {
    return refused_closing(h);
  }
  apply(dcb, settings);
  if (!SetCommState(h, &dcb)) {
    return refused_closing(h);
  }
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = line_timeout::read_interval_ms;
  timeouts.ReadTotalTimeoutMultiplier = line_timeout::read_per_byte_ms;
  timeouts.ReadTotalTimeoutConstant = line_timeout::read_constant_ms;
  timeouts.WriteTotalTimeoutMultiplier = line_timeout::write_per_byte_ms;
  timeouts.WriteTotalTimeoutConstant = line_timeout::write_constant_ms;
  SetCommTimeouts(h, &timeouts);
  // Whatever an earlier exchange left on the line is not this exchange's reply.
  if (!PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR)) {
    return refused_closing(h);
  }
  return serial_line(new SerialState{h});
}
