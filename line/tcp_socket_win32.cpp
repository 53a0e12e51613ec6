#include "line/tcp_socket.h"
#include "line/tcp_socket_system.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mstcpip.h>

#include <process.h>

namespace {

SOCKET socket_of(TcpSocket s) { return static_cast<SOCKET>(s.handle); }

// select() on one socket: 1 when ready (or its connection ended or failed: the caller finds
// out which), 0 after the time-out, line_broken when select fails.
int32_t select_for(SOCKET s, bool write, int32_t timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &wait);
  if (r == SOCKET_ERROR) {
    return line_broken;
  }
  return r > 0 ? 1 : 0;
}

// Off only for a benchmark (tcp_set_quick_acknowledgement).
bool quick_acknowledgement = true;

// A server that holds its next segment until the last one is acknowledged (Nagle's algorithm,
// as ser2net's confirmations come in two) would otherwise wait for the delayed acknowledgement,
// 200 ms by default on Windows. Where the system does not take the request (Wine's Winsock
// refuses it), acknowledgements stay as they are.
void acknowledge_every_segment(SOCKET s) {
  if (!quick_acknowledgement) {
    return;
  }
  DWORD every = 1;
  DWORD returned = 0;
  WSAIoctl(s, SIO_TCP_SET_ACK_FREQUENCY, &every, sizeof every, nullptr, 0, &returned, nullptr,
           nullptr);
}

} // namespace

// Set before any connection, by a benchmark's only thread.
void tcp_set_quick_acknowledgement(bool on) { quick_acknowledgement = on; }

// Winsock is started for each connection and stopped when it closes: the calls count, so
// connections of several threads side by side keep it up between them.
bool tcp_system_start() {
  WSADATA data{};
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
void tcp_system_stop() { WSACleanup(); }
int tcp_lookup_flags() { return AI_ADDRCONFIG; }
bool tcp_host_unknown(int lookup_result) {
  return lookup_result == WSAHOST_NOT_FOUND || lookup_result == WSANO_DATA;
}
std::string tcp_lookup_reason(int lookup_result) { return tcp_reason_of(lookup_result); }
int tcp_timed_out_code() { return WSAETIMEDOUT; }

TcpConnectFailure tcp_failure_of(int code) {
  switch (code) {
  case WSAECONNREFUSED:
    return TcpConnectFailure::refused;
  case WSAETIMEDOUT:
    return TcpConnectFailure::timed_out;
  case WSAEMFILE:
    return TcpConnectFailure::no_descriptor;
  default:
    return TcpConnectFailure::other;
  }
}

// Winsock has no words of its own for its errors; the front end says the common ones.
std::string tcp_reason_of(int code) { return "Winsock error " + std::to_string(code); }

namespace {

struct JobStart {
  void (*job)(void *context);
  void *context;
};

unsigned __stdcall run_job(void *start) {
  const JobStart b = *static_cast<JobStart *>(start);
  delete static_cast<JobStart *>(start);
  b.job(b.context);
  return 0;
}

} // namespace

// The C runtime's threads rather than std::thread, which would bring the POSIX thread emulation
// into the program; those who wait wait for the thread's own handle.
TcpJob tcp_job_start(void (*job)(void *context), void *context) {
  auto *start = new JobStart{job, context};
  const auto thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, run_job, start, 0, nullptr));
  if (thread == nullptr) {
    delete start;
    job(context);
    return TcpJob{-1};
  }
  return TcpJob{reinterpret_cast<intptr_t>(thread)};
}

bool tcp_job_wait(TcpJob job, int32_t timeout_ms) {
  return job.handle < 0 || WaitForSingleObject(reinterpret_cast<HANDLE>(job.handle),
                                               static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0;
}

void tcp_job_release(TcpJob job) {
  if (job.handle >= 0) {
    CloseHandle(reinterpret_cast<HANDLE>(job.handle));
  }
}

int tcp_lookup_system_code(int) { return 0; } // Winsock's lookup gives its error itself

void tcp_attempt_start(const addrinfo &a, TcpAttempt &attempt) {
  const SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    attempt.state = TcpAttemptState::failed;
    attempt.code = WSAGetLastError();
    return;
  }
  u_long non_blocking = 1;
  if (ioctlsocket(s, FIONBIO, &non_blocking) == 0 &&
      connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) == 0) {
    attempt.state = TcpAttemptState::connected;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    attempt.state = TcpAttemptState::pending;
  } else {
    attempt.state = TcpAttemptState::failed;
    attempt.code = WSAGetLastError();
    closesocket(s);
    return;
  }
  attempt.handle = static_cast<intptr_t>(s);
}

void tcp_attempts_wait(TcpAttempt *attempts, int32_t count, int32_t timeout_ms) {
  // A failed connect shows in the exception set, a made one in the write set.
  fd_set made;
  fd_set failed;
  FD_ZERO(&made);
  FD_ZERO(&failed);
  for (int32_t i = 0; i < count; ++i) {
    if (attempts[i].state == TcpAttemptState::pending) {
      FD_SET(static_cast<SOCKET>(attempts[i].handle), &made);
      FD_SET(static_cast<SOCKET>(attempts[i].handle), &failed);
    }
  }
  timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int r = select(0, nullptr, &made, &failed, &wait);
  const int select_error = r == SOCKET_ERROR ? WSAGetLastError() : 0;
  for (int32_t i = 0; i < count; ++i) {
    TcpAttempt &a = attempts[i];
    const auto s = static_cast<SOCKET>(a.handle);
    if (a.state != TcpAttemptState::pending ||
        (r != SOCKET_ERROR && !FD_ISSET(s, &made) && !FD_ISSET(s, &failed))) {
      continue;
    }
    int error = select_error;
    int size = sizeof error;
    if (error == 0 &&
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0) {
      error = WSAGetLastError();
    }
    if (error == 0 && FD_ISSET(s, &made)) {
      a.state = TcpAttemptState::connected;
    } else {
      a.state = TcpAttemptState::failed;
      a.code = error != 0 ? error : WSAENOTCONN;
      tcp_attempt_close(a);
    }
  }
}

void tcp_attempt_won(const TcpAttempt &attempt) {
  const BOOL on = TRUE;
  setsockopt(static_cast<SOCKET>(attempt.handle), IPPROTO_TCP, TCP_NODELAY,
             reinterpret_cast<const char *>(&on), sizeof on);
  acknowledge_every_segment(static_cast<SOCKET>(attempt.handle));
}

void tcp_attempt_close(TcpAttempt &attempt) {
  if (attempt.handle >= 0) {
    closesocket(static_cast<SOCKET>(attempt.handle));
    attempt.handle = -1;
  }
}

int32_t tcp_send_some(TcpSocket socket, const uint8_t *bytes, int32_t count) {
  const int n = send(socket_of(socket), reinterpret_cast<const char *>(bytes), count, 0);
  if (n >= 0) {
    return n;
  }
  return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : line_broken;
}

int32_t tcp_wait_writable(TcpSocket socket, int32_t timeout_ms) {
  return select_for(socket_of(socket), true, timeout_ms > 0 ? timeout_ms : 0);
}

int32_t tcp_receive(TcpSocket socket, uint8_t *buffer, int32_t count) {
  const int n = recv(socket_of(socket), reinterpret_cast<char *>(buffer), count, 0);
  if (n > 0) {
    return n;
  }
  if (n == 0) {
    return count > 0 ? tcp_closed : 0;
  }
  // A server that closes with our bytes unread resets the connection: closed all the same.
  const int code = WSAGetLastError();
  if (code == WSAECONNRESET) {
    return tcp_closed;
  }
  return code == WSAEWOULDBLOCK ? 0 : line_broken;
}

int32_t tcp_wait_readable(TcpSocket socket, int32_t timeout_ms) {
  return select_for(socket_of(socket), false, timeout_ms > 0 ? timeout_ms : 0);
}

void tcp_close(TcpSocket socket) {
  if (socket.handle >= 0) {
    closesocket(socket_of(socket));
    tcp_system_stop();
  }
}
