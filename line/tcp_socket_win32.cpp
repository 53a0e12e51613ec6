#include "line/tcp_socket.h"
#include "line/tcp_socket_system.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mstcpip.h>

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

// A server that holds its next segment until the last one is acknowledged (Nagle's algorithm,
// as ser2net's confirmations come in two) would otherwise wait for the delayed acknowledgement,
// 200 ms by default on Windows. Where the system does not take the request (Wine's Winsock
// refuses it), acknowledgements stay as they are.
void acknowledge_every_segment(SOCKET s) {
  DWORD every = 1;
  DWORD returned = 0;
  WSAIoctl(s, SIO_TCP_SET_ACK_FREQUENCY, &every, sizeof every, nullptr, 0, &returned, nullptr,
           nullptr);
}

} // namespace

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
  default:
    return TcpConnectFailure::other;
  }
}

// Winsock has no words of its own for its errors; the front end says the common ones.
std::string tcp_reason_of(int code) { return "Winsock error " + std::to_string(code); }

intptr_t tcp_connect_one(const addrinfo &a, LineClock::time_point deadline, int &code) {
  const SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    code = WSAGetLastError();
    return -1;
  }
  u_long non_blocking = 1;
  if (ioctlsocket(s, FIONBIO, &non_blocking) != 0 ||
      (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0 &&
       WSAGetLastError() != WSAEWOULDBLOCK)) {
    code = WSAGetLastError();
    closesocket(s);
    return -1;
  }
  // A failed connect shows in the exception set, a made one in the write set.
  const int32_t ready = select_for(s, true, ms_until(deadline));
  int error = 0;
  int size = sizeof error;
  if (ready != 1) {
    code = ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
  } else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0 ||
             error != 0) {
    code = error != 0 ? error : WSAGetLastError();
  } else {
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    acknowledge_every_segment(s);
    return static_cast<intptr_t>(s);
  }
  closesocket(s);
  return -1;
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
