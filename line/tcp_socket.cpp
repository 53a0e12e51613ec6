// The connection's portable part: the lookup of a name, one address after the other within
// the bound, and sending within a time-out. getaddrinfo and its kin are the same calls on both
// systems; only their header differs.
#include "line/tcp_socket.h"
#include "line/tcp_socket_system.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <chrono>

namespace {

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

TcpConnection tcp_connect(const NetAddress &address, int32_t timeout_ms) {
  TcpConnection c{TcpConnectFailure::none, TcpSocket{-1}, {}, 0, {}};
  if (!tcp_system_start()) {
    c.failure = TcpConnectFailure::no_network;
    return c;
  }
  const auto deadline = deadline_in(timeout_ms);
  int result = 0;
  addrinfo *list = resolve(address, tcp_lookup_flags(), result);
  if (list == nullptr) {
    c.failure =
        tcp_host_unknown(result) ? TcpConnectFailure::no_such_host : TcpConnectFailure::other;
    c.code = result;
    c.reason = tcp_lookup_reason(result);
    tcp_system_stop();
    return c;
  }
  int code = tcp_timed_out_code();
  for (const addrinfo *a = list; a != nullptr && c.socket.handle < 0; a = a->ai_next) {
    const auto tried = LineClock::now();
    const intptr_t s = tcp_connect_one(*a, deadline, code);
    if (s >= 0) {
      c.socket.handle = s;
      c.round_trip = LineClock::now() - tried;
    } else if (ms_until(deadline) == 0) {
      break;
    }
  }
  freeaddrinfo(list);
  if (c.socket.handle < 0) {
    c.failure = tcp_failure_of(code);
    c.code = code;
    c.reason = tcp_reason_of(code);
    tcp_system_stop();
  }
  return c;
}

int32_t tcp_send(TcpSocket socket, const uint8_t *bytes, int32_t count, int32_t timeout_ms) {
  const auto deadline = deadline_in(timeout_ms);
  int32_t done = 0;
  while (done < count) {
    const int32_t n = tcp_send_some(socket, bytes + done, count - done);
    if (n == line_broken) {
      return line_broken;
    }
    if (n > 0) {
      done += n;
      continue;
    }
    const int32_t ready = tcp_wait_writable(socket, ms_until(deadline));
    if (ready == line_broken) {
      return line_broken;
    }
    if (ready == 0) {
      break;
    }
  }
  return done;
}

std::vector<std::string> tcp_numeric_hosts(const NetAddress &address) {
  std::vector<std::string> hosts;
  if (!tcp_system_start()) {
    return hosts;
  }
  int result = 0;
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
  tcp_system_stop();
  return hosts;
}
