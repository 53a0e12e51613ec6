#include "device/serial.h"

#include "core/text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

using namespace link_timeout;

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

void set_error(std::string *error, const std::string &text) {
  if (error != nullptr) {
    *error = text;
  }
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool wait_for(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & events) != 0;
}

void close_fd(int fd) {
  ioctl(fd, TIOCNXCL);
  close(fd);
}

} // namespace

std::optional<SerialLink> open_link(const std::string &port, std::string *error) {
  const std::string path = device_path(port);
  if (path.empty()) {
    set_error(error, std::strerror(ENOENT));
    return std::nullopt;
  }
  // Non-blocking, so that neither a missing carrier nor an empty queue can hold a call; the
  // time-outs are kept by poll.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    set_error(error, std::strerror(errno));
    return std::nullopt;
  }
  termios tio{};
  if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &tio) != 0) {
    set_error(error, std::strerror(errno));
    close_fd(fd);
    return std::nullopt;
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
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    set_error(error, std::strerror(errno));
    close_fd(fd);
    return std::nullopt;
  }
  // RTS is held off; DTR is left alone. A pseudo-terminal has no modem lines and refuses the
  // request (ENOTTY or EINVAL): that is no reason not to use it.
  int rts = TIOCM_RTS;
  if (ioctl(fd, TIOCMBIC, &rts) != 0 && errno != ENOTTY && errno != EINVAL) {
    set_error(error, std::strerror(errno));
    close_fd(fd);
    return std::nullopt;
  }
  return SerialLink{fd};
}

int32_t write_link(SerialLink &link, const uint8_t *bytes, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  const auto deadline =
      Clock::now() +
      milliseconds(write_per_byte_ms * static_cast<int64_t>(count) + write_constant_ms);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = write(link.fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int32_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      trace_link_bytes(TraceDirection::written, bytes, done);
      return 0;
    } else if (!wait_for(link.fd, POLLOUT, remaining_ms(deadline))) {
      break;
    }
  }
  // Like a synchronous Windows write, return once the bytes have left (or the time-out ends),
  // so that a pause after it is measured from the line, not from the driver's queue.
  int queued = 0;
  while (ioctl(link.fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline) {
    usleep(1000);
  }
  trace_link_bytes(TraceDirection::written, bytes, done);
  return done;
}

int32_t bytes_waiting(SerialLink &link) {
  // Line errors are not kept as a pending state here (they arrive with the bytes, which are read
  // as usual), so there is nothing to clear.
  int waiting = 0;
  if (ioctl(link.fd, TIOCINQ, &waiting) != 0 || waiting < 0) {
    return 0;
  }
  return waiting;
}

bool wait_link(SerialLink &link, int32_t timeout_ms) {
  const auto deadline = Clock::now() + milliseconds(timeout_ms > 0 ? timeout_ms : 0);
  for (;;) {
    if (bytes_waiting(link) > 0) {
      return true;
    }
    const int left = remaining_ms(deadline);
    if (left == 0) {
      return false;
    }
    pollfd p{link.fd, POLLIN, 0};
    const int r = poll(&p, 1, left);
    if (r > 0 && (p.revents & POLLIN) == 0) {
      // A hang-up or error: poll would return at once again, so the time is slept instead.
      std::this_thread::sleep_for(milliseconds(left));
      return bytes_waiting(link) > 0;
    }
  }
}

int32_t read_link(SerialLink &link, uint8_t *buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  const auto deadline = Clock::now() + milliseconds(read_per_byte_ms * static_cast<int64_t>(count) +
                                                    read_constant_ms);
  int32_t got = 0;
  while (got < count) {
    const ssize_t n = read(link.fd, buffer + got, static_cast<size_t>(count - got));
    if (n > 0) {
      got += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return 0;
    }
    int timeout = remaining_ms(deadline);
    if (got > 0 && timeout > read_interval_ms) {
      timeout = read_interval_ms;
    }
    if (timeout == 0 || !wait_for(link.fd, POLLIN, timeout)) {
      break;
    }
  }
  trace_link_bytes(TraceDirection::read, buffer, got);
  return got;
}

void close_link(SerialLink &link) {
  close_fd(link.fd);
  link.fd = -1;
}

LinkClock::time_point LinkClock::now() {
  return time_point(
      std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

void pause_link(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }
