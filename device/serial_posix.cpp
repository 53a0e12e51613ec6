#include "device/serial.h"
#include "device/serial_port.h"

#include "core/text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// "COMn" in any letter case names the n-th serial port, /dev/ttyS(n-1); a name with a "/" is a
// path; anything else names no port.
std::string device_path(const std::string &port) {
  if (port.find('/') != std::string::npos) {
    return port;
  }
  const std::string upper = text_upper(port);
  if (upper.size() < 4 || upper.size() > 7 || upper.compare(0, 3, "COM") != 0 || upper[3] == '0' ||
      upper.find_first_not_of("0123456789", 3) != std::string::npos) {
    return std::string();
  }
  return "/dev/ttyS" + std::to_string(std::stoi(upper.substr(3)) - 1);
}

void set_error(LinkOpenError *error, int code) {
  if (error != nullptr) {
    // TIOCEXCL gives EBUSY, the lock EWOULDBLOCK, when another program holds the device.
    error->busy = code == EBUSY || code == EWOULDBLOCK;
    error->code = code;
    error->reason = std::strerror(code);
  }
}

bool hung_up(const pollfd &p) { return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

// Waits for the events or a failure of the line; 1 when the events came, 0 after the time-out,
// link_failed on a hang-up or error.
int32_t poll_link(int fd, short events, int32_t timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || hung_up(p)) {
    return link_failed;
  }
  return r > 0 && (p.revents & events) != 0 ? 1 : 0;
}

// Gives up the device that this program holds.
void close_fd(int fd) {
  ioctl(fd, TIOCNXCL);
  close(fd);
}

bool set_up_line(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    return false;
  }
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  // CLOCAL: like a Windows port, the link does not depend on the carrier line.
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  // Bytes 0x11 and 0x13 occur in records, so software flow control would swallow them; the
  // terminal line discipline must neither edit, echo, strip nor translate anything either.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | INPCK | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

std::optional<SerialLink> open_link(const std::string &port, LinkOpenError *error) {
  const std::string path = device_path(port);
  if (path.empty()) {
    set_error(error, ENOENT);
    return std::nullopt;
  }
  // Non-blocking, so that neither a missing carrier nor an empty queue can hold a call; the
  // time-outs are kept by poll.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    set_error(error, errno);
    return std::nullopt;
  }
  // TIOCEXCL keeps other programs out but not root; the lock binds every program that takes it
  // (this one's other runs and threads among them), root as well. Until the lock is held the
  // device is another's: nothing of its state is touched.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    set_error(error, errno);
    close(fd);
    return std::nullopt;
  }
  if (ioctl(fd, TIOCEXCL) != 0 || !set_up_line(fd)) {
    set_error(error, errno);
    close_fd(fd);
    return std::nullopt;
  }
  // RTS is held off; DTR is left alone. A pseudo-terminal has no modem lines and refuses the
  // request (ENOTTY or EINVAL): that is no reason not to use it.
  int rts = TIOCM_RTS;
  if ((ioctl(fd, TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL) ||
      tcflush(fd, TCIOFLUSH) != 0) {
    set_error(error, errno);
    close_fd(fd);
    return std::nullopt;
  }
  return SerialLink{&serial_ops, fd, nullptr, {}, {}, {}, nullptr};
}

int32_t serial_write(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  const auto deadline = write_deadline(count);
  int32_t done = 0;
  int32_t result = 0;
  while (done < count) {
    const ssize_t n = write(link.fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      result = link_failed;
      break;
    }
    result = poll_link(link.fd, POLLOUT, ms_until(deadline));
    if (result != 1) {
      break;
    }
  }
  // Like a synchronous Windows write, return once the bytes have left, so that a pause after it
  // is measured from the line, not from the driver's queue. Bytes still queued at the time-out
  // (a stalled adapter) were not sent.
  int queued = 0;
  while (result != link_failed && ioctl(link.fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (LinkClock::now() >= deadline) {
      done = queued < done ? done - queued : 0;
      break;
    }
    result = poll_link(link.fd, 0, 1);
  }
  trace_link_bytes(link, TraceDirection::written, bytes, done);
  return result == link_failed ? link_failed : done;
}

int32_t serial_bytes_waiting(SerialLink &link) {
  // Line errors are not kept as a pending state here (they arrive with the bytes, which are read
  // as usual), so there is nothing to clear. A hung-up terminal fails the request (EIO).
  int waiting = 0;
  if (ioctl(link.fd, TIOCINQ, &waiting) != 0 || waiting < 0) {
    return link_failed;
  }
  return waiting;
}

int32_t serial_wait(SerialLink &link, int32_t timeout_ms) {
  const auto deadline = deadline_in(timeout_ms);
  for (;;) {
    const int32_t waiting = serial_bytes_waiting(link);
    if (waiting != 0) {
      return waiting;
    }
    const int32_t left = ms_until(deadline);
    if (left == 0) {
      return 0;
    }
    // A hang-up wakes poll at once and is reported. A wake-up that finds no byte queued (a line
    // error) waits a millisecond before the next look, so that no wait spins.
    const int32_t ready = poll_link(link.fd, POLLIN, left);
    if (ready == link_failed) {
      return link_failed;
    }
    if (ready == 1 && serial_bytes_waiting(link) == 0 && poll_link(link.fd, 0, 1) == link_failed) {
      return link_failed;
    }
  }
}

int32_t serial_read(SerialLink &link, uint8_t *buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  const auto deadline = read_deadline(count);
  int32_t got = 0;
  while (got < count) {
    const ssize_t n = read(link.fd, buffer + got, static_cast<size_t>(count - got));
    if (n > 0) {
      got += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return link_failed;
    }
    // A raw terminal reads 0 both when nothing waits and after a hang-up; poll tells them apart.
    const int32_t ready = poll_link(link.fd, POLLIN, read_wait_ms(deadline, got));
    if (ready == link_failed) {
      return link_failed;
    }
    if (ready == 0) {
      break;
    }
  }
  trace_link_bytes(link, TraceDirection::read, buffer, got);
  return got;
}

bool serial_pause(SerialLink &link, int32_t timeout_ms) {
  // Asking for no event, poll wakes only for a hang-up or an error of the line.
  const auto deadline = deadline_in(timeout_ms);
  for (int32_t left = ms_until(deadline); left > 0; left = ms_until(deadline)) {
    if (poll_link(link.fd, 0, left) == link_failed) {
      return false;
    }
  }
  return true;
}

void serial_close(SerialLink &link) {
  // What a stalled line could not send is dropped: the driver would otherwise hold the close for
  // up to its closing wait (30 s). The bytes of a line that works have left before this.
  tcflush(link.fd, TCOFLUSH);
  close_fd(link.fd);
  link.fd = -1;
}

std::string port_device_path(const std::string &port) { return device_path(port); }

std::string port_identity(const std::string &port) {
  const std::string path = device_path(port);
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

LinkClock::time_point LinkClock::now() {
  return time_point(
      std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}
