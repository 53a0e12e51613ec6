/*
 * Carries TCP connections on non-blocking sockets, where poll does the waiting and send and recv
 * return at once. Connecting starts the handshake, waits for the socket to become writable and
 * then asks it for the outcome. Transfers report 0 when nothing could move yet, so a caller can
 * wait for readiness and try again, while a lost connection gives a negative result.
 */
#include "device/net_socket.h"
#include "device/net_socket_system.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int fd_of(NetSocket socket) { return static_cast<int>(socket.handle); }

// Waits for the events; 1 when they came (or the connection ended: the caller finds out which
// by receiving), 0 after the time-out, link_failed on an error of the system.
int32_t poll_for(int fd, short events, int32_t timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  // A descriptor that is not open makes poll return a positive count with POLLNVAL set, so r alone
  // would pass it off as ready.
  if (r < 0 || (p.revents & POLLNVAL) != 0) {
    return link_failed;
  }
  return r > 0 ? 1 : 0;
}

} // namespace

bool net_system_start() { return true; }
void net_system_stop() {}
int net_lookup_flags() { return AI_ADDRCONFIG; }
bool net_host_unknown(int lookup_result) {
  // A name without any address counts as unknown too; other lookup errors, such as a temporary
  // failure, do not.
  return lookup_result == EAI_NONAME || lookup_result == EAI_NODATA;
}
std::string net_lookup_reason(int lookup_result) { return gai_strerror(lookup_result); }
int net_timed_out_code() { return ETIMEDOUT; }

NetConnectFailure net_failure_of(int code) {
  switch (code) {
  case ECONNREFUSED:
    return NetConnectFailure::refused;
  case ETIMEDOUT:
    return NetConnectFailure::timed_out;
  default:
    return NetConnectFailure::other;
  }
}

std::string net_reason_of(int code) { return std::strerror(code); }

intptr_t net_connect_one(const addrinfo &a, LinkClock::time_point deadline, int &code) {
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
  // A failed handshake also makes the socket writable, so only SO_ERROR tells success from
  // failure. A refused connection, for example, leaves ECONNREFUSED here; if getsockopt itself
  // fails, error stays 0 and errno is used.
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
  // Closed only after code is set, since close may change errno; on success the caller owns the
  // descriptor.
  close(fd);
  return -1;
}

int32_t net_send_some(NetSocket socket, const uint8_t *bytes, int32_t count) {
  // MSG_NOSIGNAL: a connection the server closed gives EPIPE, not a signal that ends us.
  const ssize_t n = send(fd_of(socket), bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
  if (n >= 0) {
    return static_cast<int32_t>(n);
  }
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : link_failed;
}

int32_t net_wait_writable(NetSocket socket, int32_t timeout_ms) {
  // Negative times are raised to 0, because poll takes them as waiting without limit.
  return poll_for(fd_of(socket), POLLOUT, timeout_ms > 0 ? timeout_ms : 0);
}

int32_t net_receive(NetSocket socket, uint8_t *buffer, int32_t count) {
  for (;;) {
    const ssize_t n = recv(fd_of(socket), buffer, static_cast<size_t>(count), 0);
    if (n > 0) {
      return static_cast<int32_t>(n);
    }
    if (n == 0) {
      // recv also gives 0 when asked for 0 bytes, which says nothing about the connection's end.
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
