#include "line/serial_port.h"

#include "line/device_group.h"
#include "line/line_loops.h"
#include "line/open_files.h"
#include "line/port_name.h"
#include "line/serial_ops.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct SerialState {
  int fd;
};

int fd_of(const Line &line) { return static_cast<const SerialState *>(line.state)->fd; }

Line refused(int code) {
  LineFailure f{};
  // TIOCEXCL gives EBUSY, the lock EWOULDBLOCK, when another program holds the device.
  f.kind = code == EBUSY || code == EWOULDBLOCK ? LineFailureKind::port_busy
           : code == EMFILE || code == ENFILE   ? LineFailureKind::no_descriptor
                                                : LineFailureKind::port_refused;
  f.limit = f.kind == LineFailureKind::no_descriptor ? open_files_limit() : 0;
  f.system_code = code;
  f.system_reason = std::strerror(code);
  return failed_line(f);
}

bool hung_up(const pollfd &p) { return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

// Waits for the events or a failure of the line; 1 when the events came, 0 after the time-out,
// line_broken on a hang-up or error.
int32_t poll_line(int fd, short events, int32_t timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || hung_up(p)) {
    return line_broken;
  }
  return r > 0 && (p.revents & events) != 0 ? 1 : 0;
}

// Gives up the device that this program holds.
void close_fd(int fd) {
  ioctl(fd, TIOCNXCL);
  close(fd);
}

bool baud_constant(int32_t baud, speed_t &speed) {
  static constexpr struct {
    int32_t baud;
    speed_t speed;
  } rates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
               {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto &r : rates) {
    if (r.baud == baud) {
      speed = r.speed;
      return true;
    }
  }
  return false;
}

tcflag_t size_flag(int32_t data_bits) {
  return data_bits == 5 ? CS5 : data_bits == 6 ? CS6 : data_bits == 7 ? CS7 : CS8;
}

// One and a half stop bits, mark and space parity are not in termios: such settings are refused.
bool apply(termios &tio, const LineSettings &s) {
  speed_t speed{};
  if (!baud_constant(s.baud, speed) || s.data_bits < 5 || s.data_bits > 8 ||
      s.stop_bits == StopBits::one_and_a_half || s.parity == Parity::mark ||
      s.parity == Parity::space) {
    return false;
  }
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL: like a Windows port, the line does not depend on the carrier line.
  tio.c_cflag |= size_flag(s.data_bits) | CREAD | CLOCAL;
  tio.c_cflag |= (s.parity != Parity::none ? PARENB : 0) | (s.parity == Parity::odd ? PARODD : 0) |
                 (s.stop_bits == StopBits::two ? CSTOPB : 0) |
                 (s.flow == FlowControl::rts_cts ? CRTSCTS : 0);
  // Records hold any byte, so the terminal line discipline must neither edit, echo, strip nor
  // translate anything; software flow control only when the settings ask for it.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | INPCK | IXON | IXOFF | IXANY);
  tio.c_iflag |= s.flow == FlowControl::xon_xoff ? (IXON | IXOFF) : 0;
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return true;
}

// false with errno set when the port does not take the settings.
bool set_up_line(int fd, const LineSettings &settings) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    return false;
  }
  if (!apply(tio, settings)) {
    errno = EINVAL;
    return false;
  }
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    return false;
  }
  // DTR is left alone. A pseudo-terminal has no modem lines and refuses the request (ENOTTY or
  // EINVAL): that is no reason not to use it.
  int rts = TIOCM_RTS;
  return ioctl(fd, settings.rts ? TIOCMBIS : TIOCMBIC, &rts) == 0 || errno == ENOTTY ||
         errno == EINVAL;
}

int32_t broken(Line &line) {
  fail_line(line, LineFailureKind::line_down);
  return line_broken;
}

} // namespace

int32_t serial_bytes_waiting(Line &line) {
  // Line errors are not kept as a pending state here (they arrive with the bytes, which are read
  // as usual), so there is nothing to clear. A hung-up terminal fails the request (EIO).
  int waiting = 0;
  if (ioctl(fd_of(line), TIOCINQ, &waiting) != 0 || waiting < 0) {
    return broken(line);
  }
  return waiting;
}

int32_t serial_write(Line &line, const uint8_t *bytes, int32_t count, int32_t &sent) {
  const int fd = fd_of(line);
  const auto deadline = write_deadline(count);
  int32_t done = 0;
  int32_t result = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      result = line_broken;
      break;
    }
    result = poll_line(fd, POLLOUT, ms_until(deadline));
    if (result != 1) {
      break;
    }
  }
  // Like a synchronous Windows write, return once the bytes have left, so that a pause after it
  // is measured from the line, not from the driver's queue. Bytes still queued at the time-out
  // (a stalled adapter) were not sent.
  int queued = 0;
  while (result != line_broken && ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (LineClock::now() >= deadline) {
      done = queued < done ? done - queued : 0;
      break;
    }
    result = poll_line(fd, 0, 1);
  }
  sent = done;
  return result == line_broken ? broken(line) : done;
}

namespace {

// A hang-up wakes poll at once and is reported. A wake-up that finds no byte queued (a line
// error) waits a millisecond before the next look, so that no wait spins.
bool wait_for_input(Line &line, int32_t timeout_ms) {
  const int32_t ready = poll_line(fd_of(line), POLLIN, timeout_ms);
  if (ready == line_broken || (ready == 1 && serial_bytes_waiting(line) == 0 &&
                               poll_line(fd_of(line), 0, 1) == line_broken)) {
    broken(line);
    return false;
  }
  return true;
}

} // namespace

int32_t serial_wait(Line &line, int32_t timeout_ms) {
  return wait_by_looking(line, timeout_ms, serial_bytes_waiting, wait_for_input);
}

int32_t serial_read(Line &line, uint8_t *buffer, int32_t count) {
  const auto deadline = read_deadline(count);
  int32_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd_of(line), buffer + got, static_cast<size_t>(count - got));
    if (n > 0) {
      got += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return broken(line);
    }
    // A raw terminal reads 0 both when nothing waits and after a hang-up; poll tells them apart.
    const int32_t ready = poll_line(fd_of(line), POLLIN, read_wait_ms(deadline, got));
    if (ready == line_broken) {
      return broken(line);
    }
    if (ready == 0) {
      break;
    }
  }
  return got;
}

bool serial_pause(Line &line, int32_t timeout_ms) {
  // Asking for no event, poll wakes only for a hang-up or an error of the line.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    if (poll_line(fd_of(line), 0, left) == line_broken) {
      broken(line);
      return false;
    }
  }
  return true;
}

void serial_close(Line &line) {
  auto *s = static_cast<SerialState *>(line.state);
  // What a stalled line could not send is dropped: the driver would otherwise hold the close for
  // up to its closing wait (30 s). The bytes of a line that works have left before this.
  tcflush(s->fd, TCOFLUSH);
  close_fd(s->fd);
  delete s;
}

Line open_serial_line(const std::string &port, const LineSettings &settings) {
  const std::string path = port_device_path(port);
  if (path.empty()) {
    return refused(ENOENT);
  }
  // Non-blocking, so that neither a missing carrier nor an empty queue can hold a call; the
  // time-outs are kept by poll.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    Line line = refused(code);
    // Who may open the device tells a user without permission what would let them in.
    if (code == EACCES || code == EPERM) {
      line.failure.group = device_group(path);
    }
    return line;
  }
  // TIOCEXCL keeps other programs out but not root; the lock binds every program that takes it
  // (this one's other runs and threads among them), root as well. Until the lock is held the
  // device is another's: nothing of its state is touched.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    close(fd);
    return refused(code);
  }
  if (ioctl(fd, TIOCEXCL) != 0 || !set_up_line(fd, settings) || tcflush(fd, TCIOFLUSH) != 0) {
    const int code = errno;
    close_fd(fd);
    return refused(code);
  }
  return serial_line(new SerialState{fd});
}
