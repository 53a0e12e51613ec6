#include "line/tcp_socket.h"
#include "line/tcp_socket_system.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

int fd_of(TcpSocket socket) { return static_cast<int>(socket.handle); }

// Waits for the events; 1 when they came (or the connection ended: the caller finds out which
// by receiving), 0 after the time-out, line_broken on an error of the system.
int32_t poll_for(int fd, short events, int32_t timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0 || (p.revents & POLLNVAL) != 0) {
    return line_broken;
  }
  return r > 0 ? 1 : 0;
}

// Off only for a benchmark (tcp_set_quick_acknowledgement).
std::atomic<bool> quick_acknowledgement{true};

// A server that holds its next segment until the last one is acknowledged (Nagle's algorithm,
// as ser2net's confirmations come in two) would otherwise wait for the delayed acknowledgement,
// 40 ms. Linux clears the setting again as it pleases, so it is set after every receive.
void acknowledge_at_once(int fd) {
#ifdef TCP_QUICKACK
  if (!quick_acknowledgement.load(std::memory_order_relaxed)) {
    return;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  static_cast<void>(fd); // other systems acknowledge as they do
#endif
}

} // namespace

void tcp_set_quick_acknowledgement(bool on) { quick_acknowledgement = on; }

bool tcp_system_start() { return true; }
void tcp_system_stop() {}
int tcp_lookup_flags() { return AI_ADDRCONFIG; }
bool tcp_host_unknown(int lookup_result) {
  return lookup_result == EAI_NONAME || lookup_result == EAI_NODATA;
}
std::string tcp_lookup_reason(int lookup_result) { return gai_strerror(lookup_result); }
int tcp_timed_out_code() { return ETIMEDOUT; }

TcpConnectFailure tcp_failure_of(int code) {
  switch (code) {
  case ECONNREFUSED:
    return TcpConnectFailure::refused;
  case ETIMEDOUT:
    return TcpConnectFailure::timed_out;
  case EMFILE:
  case ENFILE:
    return TcpConnectFailure::no_descriptor;
  default:
    return TcpConnectFailure::other;
  }
}

std::string tcp_reason_of(int code) { return std::strerror(code); }

namespace {

struct JobStart {
  void (*job)(void *context);
  void *context;
  int ended; // the write end of a pipe, closed when the job has ended
};

void *run_job(void *start) {
  const JobStart b = *static_cast<JobStart *>(start);
  delete static_cast<JobStart *>(start);
  b.job(b.context);
  close(b.ended);
  return nullptr;
}

} // namespace

TcpJob tcp_job_start(void (*job)(void *context), void *context) {
  // Those who wait see the thread's end as the hang-up of a pipe: the thread closes its end, the
  // last to let go of the job the other, so that neither outlives the other's descriptor.
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    job(context);
    return TcpJob{-1};
  }
  pthread_t thread;
  auto *start = new JobStart{job, context, ends[1]};
  if (pthread_create(&thread, nullptr, run_job, start) != 0) {
    delete start;
    close(ends[0]);
    close(ends[1]);
    job(context);
    return TcpJob{-1};
  }
  pthread_detach(thread);
  return TcpJob{ends[0]};
}

bool tcp_job_wait(TcpJob job, int32_t timeout_ms) {
  return job.handle < 0 || poll_for(static_cast<int>(job.handle), POLLIN, timeout_ms) == 1;
}

void tcp_job_release(TcpJob job) {
  if (job.handle >= 0) {
    close(static_cast<int>(job.handle));
  }
}

int tcp_lookup_system_code(int lookup_result) { return lookup_result == EAI_SYSTEM ? errno : 0; }

void tcp_attempt_start(const addrinfo &a, TcpAttempt &attempt) {
  const int fd = socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol);
  if (fd < 0) {
    attempt.state = TcpAttemptState::failed;
    attempt.code = errno;
    return;
  }
  if (connect(fd, a.ai_addr, a.ai_addrlen) == 0) {
    attempt.state = TcpAttemptState::connected;
  } else if (errno == EINPROGRESS) {
    attempt.state = TcpAttemptState::pending;
  } else {
    attempt.state = TcpAttemptState::failed;
    attempt.code = errno;
    close(fd);
    return;
  }
  attempt.handle = fd;
}

void tcp_attempts_wait(TcpAttempt *attempts, int32_t count, int32_t timeout_ms) {
  pollfd polled[tcp_addresses_max];
  nfds_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (attempts[i].state == TcpAttemptState::pending) {
      polled[n++] = pollfd{fd_of(TcpSocket{attempts[i].handle}), POLLOUT, 0};
    }
  }
  int r;
  do {
    r = poll(polled, n, timeout_ms);
  } while (r < 0 && errno == EINTR);
  const int poll_error = r < 0 ? errno : 0;
  n = 0;
  for (int32_t i = 0; i < count; ++i) {
    TcpAttempt &a = attempts[i];
    if (a.state != TcpAttemptState::pending) {
      continue;
    }
    const short events = polled[n++].revents;
    if (r == 0 || (r > 0 && events == 0)) {
      continue;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (poll_error != 0 || (events & POLLNVAL) != 0) {
      error = poll_error != 0 ? poll_error : EBADF;
    } else if (getsockopt(fd_of(TcpSocket{a.handle}), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      error = errno;
    }
    if (error == 0) {
      a.state = TcpAttemptState::connected;
    } else {
      a.state = TcpAttemptState::failed;
      a.code = error;
      tcp_attempt_close(a);
    }
  }
}

void tcp_attempt_won(const TcpAttempt &attempt) {
  const int on = 1;
  setsockopt(fd_of(TcpSocket{attempt.handle}), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  acknowledge_at_once(fd_of(TcpSocket{attempt.handle}));
}

void tcp_attempt_close(TcpAttempt &attempt) {
  if (attempt.handle >= 0) {
    close(fd_of(TcpSocket{attempt.handle}));
    attempt.handle = -1;
  }
}

int32_t tcp_send_some(TcpSocket socket, const uint8_t *bytes, int32_t count) {
  // MSG_NOSIGNAL: a connection the server closed gives EPIPE, not a signal that ends us.
  const ssize_t n = send(fd_of(socket), bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
  if (n >= 0) {
    return static_cast<int32_t>(n);
  }
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : line_broken;
}

int32_t tcp_wait_writable(TcpSocket socket, int32_t timeout_ms) {
  return poll_for(fd_of(socket), POLLOUT, timeout_ms > 0 ? timeout_ms : 0);
}

int32_t tcp_receive(TcpSocket socket, uint8_t *buffer, int32_t count) {
  for (;;) {
    const ssize_t n = recv(fd_of(socket), buffer, static_cast<size_t>(count), 0);
    if (n > 0) {
      acknowledge_at_once(fd_of(socket));
      return static_cast<int32_t>(n);
    }
    if (n == 0) {
      return count > 0 ? tcp_closed : 0;
    }
    if (errno == EINTR) {
      continue;
    }
    // A server that closes with our bytes unread resets the connection: closed all the same.
    if (errno == ECONNRESET) {
      return tcp_closed;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : line_broken;
  }
}

int32_t tcp_wait_readable(TcpSocket socket, int32_t timeout_ms) {
  return poll_for(fd_of(socket), POLLIN, timeout_ms > 0 ? timeout_ms : 0);
}

void tcp_close(TcpSocket socket) {
  if (socket.handle >= 0) {
    close(fd_of(socket));
  }
}
