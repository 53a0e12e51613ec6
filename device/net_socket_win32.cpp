/*
 * Makes, uses and closes a TCP connection over Winsock. net_connect looks the name up, tries the
 * addresses in turn under one deadline and returns a non-blocking socket; net_send, net_receive
 * and net_wait_readable then work on it, with select() doing the waiting. A successful net_connect
 * keeps one start of Winsock, which net_close gives back together with the socket, so the two must
 * be paired.
 */
#include "device/net_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <vector>

namespace {

using std::chrono::milliseconds;

SOCKET socket_of(NetSocket s) { return static_cast<SOCKET>(s.handle); }

// Winsock is started for each connection and stopped when it closes: the calls count, so
// connections of several threads side by side keep it up between them.
bool start_winsock() {
  WSADATA data{};
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

// select() on one socket: 1 when ready (or its connection ended or failed: the caller finds
// out which), 0 after the time-out, link_failed when select fails.
int32_t select_for(SOCKET s, bool write, int32_t timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  // 1500 ms become 1 s and 500000 us.
  timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  // Winsock ignores the first argument. A socket in two sets counts twice, so r may be 2.
  const int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &wait);
  if (r == SOCKET_ERROR) {
    return link_failed;
  }
  return r > 0 ? 1 : 0;
}

// Winsock's texts come in the system's language; the common ones are said here in German.
std::string reason_of(int code) {
  // On Windows getaddrinfo returns Winsock codes too, so one table serves lookups and sockets.
  switch (code) {
  case WSAECONNREFUSED:
    return "Verbindung abgewiesen";
  case WSAETIMEDOUT:
    return "Zeit abgelaufen";
  case WSAEHOSTUNREACH:
  case WSAENETUNREACH:
    return "Rechner nicht erreichbar";
  case WSAHOST_NOT_FOUND:
  case WSANO_DATA:
    return "Name nicht gefunden";
  default:
    return "Winsock-Fehler " + std::to_string(code);
  }
}

// An unreachable host counts as other here; only reason_of words it separately.
NetConnectFailure failure_of(int code) {
  switch (code) {
  case WSAECONNREFUSED:
    return NetConnectFailure::refused;
  case WSAETIMEDOUT:
    return NetConnectFailure::timed_out;
  default:
    return NetConnectFailure::other;
  }
}

SOCKET connect_one(const addrinfo &a, LinkClock::time_point deadline, int &code) {
  const SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    code = WSAGetLastError();
    return INVALID_SOCKET;
  }
  u_long non_blocking = 1;
  // Non-blocking mode must come before connect, which would otherwise wait for the system's own
  // time-out. WSAEWOULDBLOCK then means that the attempt is under way.
  if (ioctlsocket(s, FIONBIO, &non_blocking) != 0 ||
      (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0 &&
       WSAGetLastError() != WSAEWOULDBLOCK)) {
    code = WSAGetLastError();
    closesocket(s);
    return INVALID_SOCKET;
  }
  // A failed connect shows in the exception set, a made one in the write set.
  const int32_t ready = select_for(s, true, ms_until(deadline));
  int error = 0;
  int size = sizeof error;
  if (ready != 1) {
    // A select() that timed out sets no error, so the code is supplied here.
    code = ready == 0 ? WSAETIMEDOUT : WSAGetLastError();
  } else if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0 ||
             error != 0) {
    // Readiness alone proves nothing, as a failed connect also gives 1; SO_ERROR holds the
    // outcome.
    code = error != 0 ? error : WSAGetLastError();
  } else {
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    return s;
  }
  closesocket(s);
  return INVALID_SOCKET;
}

// Needs Winsock started. The caller frees a non-null list with freeaddrinfo; on null, result tells
// why.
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
  if (!start_winsock()) {
    c.failure = NetConnectFailure::other;
    // \xE4 is the single byte for a-umlaut in Windows-1252; the escape ends at the s, which is no
    // hex digit.
    c.reason = "Winsock l\xE4sst sich nicht starten";
    return c;
  }
  // Set before the lookup, whose time therefore counts: with 5000 ms and a lookup of 2000, all
  // addresses together have 3000 left.
  const auto deadline = LinkClock::now() + milliseconds(timeout_ms);
  int result = 0;
  addrinfo *list = resolve(address, AI_ADDRCONFIG, result);
  if (list == nullptr) {
    c.failure = result == WSAHOST_NOT_FOUND || result == WSANO_DATA
                    ? NetConnectFailure::no_such_host
                    : NetConnectFailure::other;
    c.reason = reason_of(result);
    WSACleanup();
    return c;
  }
  int code = WSAETIMEDOUT;
  for (const addrinfo *a = list; a != nullptr && c.socket.handle < 0; a = a->ai_next) {
    const auto tried = LinkClock::now();
    const SOCKET s = connect_one(*a, deadline, code);
    if (s != INVALID_SOCKET) {
      c.socket.handle = static_cast<intptr_t>(s);
      // Times the successful attempt alone, without the lookup or addresses that failed before it.
      c.round_trip = LinkClock::now() - tried;
    } else if (ms_until(deadline) == 0) {
      break;
    }
  }
  freeaddrinfo(list);
  if (c.socket.handle < 0) {
    c.failure = failure_of(code);
    c.reason = reason_of(code);
    WSACleanup();
  }
  return c;
}

// The time-out bounds the whole call, not each wait. If 60 of 100 bytes are taken before it
// passes, the result is 60; an error gives link_failed even after a partial send.
int32_t net_send(NetSocket socket, const uint8_t *bytes, int32_t count, int32_t timeout_ms) {
  const auto deadline = LinkClock::now() + milliseconds(timeout_ms);
  int32_t done = 0;
  while (done < count) {
    const int n =
        send(socket_of(socket), reinterpret_cast<const char *>(bytes + done), count - done, 0);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
      return link_failed;
    }
    const int32_t ready = select_for(socket_of(socket), true, ms_until(deadline));
    if (ready == link_failed) {
      return link_failed;
    }
    if (ready == 0) {
      break;
    }
  }
  return done;
}

// Never waits: 0 means that nothing has come yet, net_closed that the other side has ended the
// connection.
int32_t net_receive(NetSocket socket, uint8_t *buffer, int32_t count) {
  const int n = recv(socket_of(socket), reinterpret_cast<char *>(buffer), count, 0);
  if (n > 0) {
    return n;
  }
  // recv also gives 0 when asked for no bytes, which is not a close.
  if (n == 0) {
    return count > 0 ? net_closed : 0;
  }
  // A server that closes with our bytes unread resets the connection: closed all the same.
  const int code = WSAGetLastError();
  if (code == WSAECONNRESET) {
    return net_closed;
  }
  return code == WSAEWOULDBLOCK ? 0 : link_failed;
}

int32_t net_wait_readable(NetSocket socket, int32_t timeout_ms) {
  return select_for(socket_of(socket), false, timeout_ms > 0 ? timeout_ms : 0);
}

void net_sleep(int32_t ms) { Sleep(static_cast<DWORD>(ms > 0 ? ms : 0)); }

// A negative handle holds no start of Winsock, so nothing is given back. The caller's copy keeps
// its value and must not be closed again.
void net_close(NetSocket socket) {
  if (socket.handle >= 0) {
    closesocket(socket_of(socket));
    WSACleanup();
  }
}

std::vector<std::string> net_numeric_hosts(const NetAddress &address) {
  std::vector<std::string> hosts;
  if (!start_winsock()) {
    return hosts;
  }
  int result = 0;
  // Without AI_ADDRCONFIG, addresses of a kind this machine lacks are listed too.
  addrinfo *list = resolve(address, 0, result);
  for (const addrinfo *a = list; a != nullptr; a = a->ai_next) {
    char host[NI_MAXHOST] = {};
    if (getnameinfo(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), host, sizeof host, nullptr,
                    0, NI_NUMERICHOST) == 0) {
      hosts.push_back(host);
    }
  }
  if (list != nullptr) {
    freeaddrinfo(list);
  }
  WSACleanup();
  return hosts;
}
