#include "device/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using std::chrono::milliseconds;

int fd_of(NetSocket socket) { return static_cast<int>(socket.handle); }

// Waits for the events; 1 when they came (or the connection ended: the caller finds out which
// by receiving), 0 after the time-out, link_failed on an error of the system.
int32_t poll_for(int fd, short events, int32_t timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & POLLNVAL) != 0) {
    return link_failed;
  }
  return r > 0 ? 1 : 0;
}

std::string system_reason(int code) { return std::strerror(code); }

NetConnectFailure failure_of(int code) {
  switch (code) {
  case ECONNREFUSED:
    return NetConnectFailure::refused;
  case ETIMEDOUT:
    return NetConnectFailure::timed_out;
  default:
    return NetConnectFailure::other;
  }
}

// One address within the deadline: the connected socket, or -1 with the error in code.
int connect_one(const addrinfo &a, LinkClock::time_point deadline, int &code) {
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) {
    code = errno;
    return -1;
  }
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0 && errno != EINPROGRESS) {
    code = errno;
    close(fd);
    return -1;
  }
  const int32_t ready = poll_for(fd, POLLOUT, ms_until(deadline));
  int error = 0;
  socklen_t size = sizeof error;
  if (ready != 1) {
    code = ready == 0 ? ETIMEDOUT : errno;
  } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    code = error != 0 ? error : errno;
  } else {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
  }
  close(fd);
  return -1;
}

addrinfo *resolve(const NetAddress &address, int flags, int &result) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo *list = nullptr;
  result = getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &list);
  return result == 0 ? list : nullptr;
}

} // namespace

NetConnection net_connect(const NetAddress &address, int32_t timeout_ms) {
  NetConnection c{NetConnectFailure::none, NetSocket{-1}, {}, {}};
  const auto began = LinkClock::now();
  const auto deadline = began + milliseconds(timeout_ms);
  int result = 0;
  addrinfo *list = resolve(address, AI_ADDRCONFIG, result);
  if (list == nullptr) {
    c.failure = result == EAI_NONAME || result == EAI_NODATA ? NetConnectFailure::no_such_host
                                                             : NetConnectFailure::other;
    c.reason = gai_strerror(result);
    return c;
  }
  int code = ETIMEDOUT;
  for (const addrinfo *a = list; a != nullptr && c.socket.handle < 0; a = a->ai_next) {
    const auto tried = LinkClock::now();
    const int fd = connect_one(*a, deadline, code);
    if (fd >= 0) {
      c.socket.handle = fd;
      c.round_trip = LinkClock::now() - tried;
    } else if (ms_until(deadline) == 0) {
      break;
    }
  }
  freeaddrinfo(list);
  if (c.socket.handle < 0) {
    c.failure = failure_of(code);
    c.reason = system_reason(code);
  }
  return c;
}

int32_t net_send(NetSocket socket, const uint8_t *bytes, int32_t count, int32_t timeout_ms) {
  const auto deadline = LinkClock::now() + milliseconds(timeout_ms);
  int32_t done = 0;
  while (done < count) {
    // MSG_NOSIGNAL: a connection the server closed gives EPIPE, not a signal that ends us.
    const ssize_t n =
        send(fd_of(socket), bytes + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return link_failed;
    }
    const int32_t ready = poll_for(fd_of(socket), POLLOUT, ms_until(deadline));
    if (ready == link_failed) {
      return link_failed;
    }
    if (ready == 0) {
      break;
    }
  }
  return done;
}

int32_t net_receive(NetSocket socket, uint8_t *buffer, int32_t count) {
  for (;;) {
    const ssize_t n = recv(fd_of(socket), buffer, static_cast<size_t>(count), 0);
    if (n > 0) {
      return static_cast<int32_t>(n);
    }
    if (n == 0) {
      return count > 0 ? net_closed : 0;
    }
    if (errno == EINTR) {
      continue;
    }
    // A server that closes with our bytes unread resets the connection: closed all the same.
    if (errno == ECONNRESET) {
      return net_closed;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : link_failed;
  }
}

int32_t net_wait_readable(NetSocket socket, int32_t timeout_ms) {
  return poll_for(fd_of(socket), POLLIN, timeout_ms > 0 ? timeout_ms : 0);
}

void net_sleep(int32_t ms) { poll(nullptr, 0, ms); }

void net_close(NetSocket socket) {
  if (socket.handle >= 0) {
    close(fd_of(socket));
  }
}

std::vector<std::string> net_numeric_hosts(const NetAddress &address) {
  std::vector<std::string> hosts;
  int result = 0;
  addrinfo *list = resolve(address, 0, result);
  for (const addrinfo *a = list; a != nullptr; a = a->ai_next) {
    char host[NI_MAXHOST] = {};
    if (getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof host, nullptr, 0, NI_NUMERICHOST) ==
        0) {
      hosts.push_back(host);
    }
  }
  if (list != nullptr) {
    freeaddrinfo(list);
  }
  return hosts;
}
