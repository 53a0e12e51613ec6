// The connection's portable part: the lookup of a name within the bound, its addresses tried
// one beside the other, and sending within a time-out. getaddrinfo and its kin are the same calls
// on both systems; only their header differs.
#include "line/tcp_socket.h"
#include "line/tcp_socket_system.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace {

// A lookup on a thread of its own, which the connect leaves to end alone at its deadline: held
// by both, freed by whichever lets go last.
struct Lookup {
  std::atomic<int32_t> holders;
  NetAddress address;
  int flags;
  TcpLookup lookup;
  int result;
  addrinfo *list;
};

void let_go(Lookup *l) {
  if (l->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (l->list != nullptr) {
      freeaddrinfo(l->list);
    }
    delete l;
  }
}

void look_up_alone(void *context) {
  auto *l = static_cast<Lookup *>(context);
  l->result = l->lookup(l->address, l->flags, &l->list);
  let_go(l);
  // The lookup's own use of the system's sockets, which the connect started for it.
  tcp_system_stop();
}

// A lookup within the bound: when it does not end in time it is left to end alone (timed_out),
// else result is the lookup's and list, when it found addresses, the caller's to free.
struct BoundedLookup {
  bool timed_out;
  int result;
  addrinfo *list;
};

BoundedLookup look_up_within(const NetAddress &address, int flags, int32_t timeout_ms,
                             TcpLookup lookup) {
  // The lookup's own use of the system's sockets, which it stops when it ends.
  if (!tcp_system_start()) {
    return BoundedLookup{false, -1, nullptr};
  }
  auto *l = new Lookup{{2}, address, flags, lookup, 0, nullptr};
  if (!tcp_run_bounded(look_up_alone, l, timeout_ms)) {
    let_go(l);
    return BoundedLookup{true, 0, nullptr};
  }
  // What the lookup left before it let go, seen here (its release, this acquire).
  l->holders.load(std::memory_order_acquire);
  BoundedLookup found{false, l->result, nullptr};
  if (found.result == 0) {
    std::swap(found.list, l->list);
  }
  let_go(l);
  return found;
}

// The most telling reason why no address connected: a time-out when any stayed silent (or none
// was tried), else a refusal when any refused, else the first address's failure.
int telling_code(const TcpAttempt *attempts, int32_t count) {
  int refused = 0;
  int other = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TcpAttempt &a = attempts[i];
    if (a.state != TcpAttemptState::failed ||
        tcp_failure_of(a.code) == TcpConnectFailure::timed_out) {
      return tcp_timed_out_code();
    }
    if (tcp_failure_of(a.code) == TcpConnectFailure::refused) {
      refused = refused != 0 ? refused : a.code;
    } else {
      other = other != 0 ? other : a.code;
    }
  }
  return refused != 0 ? refused : (other != 0 ? other : tcp_timed_out_code());
}

} // namespace

int tcp_look_up(const NetAddress &address, int flags, addrinfo **list) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, list);
}

int32_t tcp_order_addresses(const addrinfo *list, const addrinfo **order) {
  // The next address of the first address's family and the next of the other.
  const auto next = [list](const addrinfo *a, bool first_family) {
    while (a != nullptr && (a->ai_family == list->ai_family) != first_family) {
      a = a->ai_next;
    }
    return a;
  };
  const addrinfo *first = next(list, true);
  const addrinfo *second = next(list, false);
  int32_t count = 0;
  for (bool turn = true; count < tcp_addresses_max && (first != nullptr || second != nullptr);
       turn = !turn) {
    if (turn ? first == nullptr : second != nullptr) {
      order[count++] = second;
      second = next(second->ai_next, false);
    } else {
      order[count++] = first;
      first = next(first->ai_next, true);
    }
  }
  return count;
}

TcpConnection tcp_connect_to(const addrinfo *list, LineClock::time_point deadline) {
  TcpConnection c{TcpConnectFailure::none, TcpSocket{-1}, {}, 0, {}};
  const addrinfo *order[tcp_addresses_max];
  const int32_t count = list == nullptr ? 0 : tcp_order_addresses(list, order);
  TcpAttempt attempts[tcp_addresses_max]{};
  int32_t started = 0;
  int32_t winner = -1;
  auto next_at = LineClock::now();
  for (;;) {
    const auto now = LineClock::now();
    int32_t pending = 0;
    int32_t failed = 0;
    for (int32_t i = started - 1; i >= 0; --i) {
      pending += attempts[i].state == TcpAttemptState::pending ? 1 : 0;
      failed += attempts[i].state == TcpAttemptState::failed ? 1 : 0;
      winner = attempts[i].state == TcpAttemptState::connected ? i : winner;
    }
    if (winner >= 0 || ms_until(deadline) == 0 || (pending == 0 && started == count)) {
      break;
    }
    // The next address goes when the last has been silent for the delay, at once when one has
    // failed or none is pending any more.
    if (started < count && (pending == 0 || now >= next_at)) {
      TcpAttempt &a = attempts[started++];
      a = TcpAttempt{TcpAttemptState::idle, -1, 0, now};
      tcp_attempt_start(*order[started - 1], a);
      next_at = now + tcp_attempt_delay;
      continue;
    }
    const auto until = started < count ? std::min(next_at, deadline) : deadline;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    tcp_attempts_wait(attempts, started, static_cast<int32_t>(std::max<int64_t>(wait, 0)));
    int32_t failed_now = 0;
    for (int32_t i = 0; i < started; ++i) {
      failed_now += attempts[i].state == TcpAttemptState::failed ? 1 : 0;
    }
    if (failed_now > failed) {
      next_at = LineClock::now();
    }
  }
  for (int32_t i = 0; i < started; ++i) {
    if (i != winner) {
      tcp_attempt_close(attempts[i]);
    }
  }
  if (winner >= 0) {
    tcp_attempt_won(attempts[winner]);
    c.socket.handle = attempts[winner].handle;
    c.round_trip = LineClock::now() - attempts[winner].started;
  } else {
    c.code = telling_code(attempts, started);
    c.failure = tcp_failure_of(c.code);
    c.reason = tcp_reason_of(c.code);
  }
  return c;
}

TcpConnection tcp_connect_by(const NetAddress &address, int32_t timeout_ms, TcpLookup lookup) {
  TcpConnection c{TcpConnectFailure::none, TcpSocket{-1}, {}, 0, {}};
  // One use of the system's sockets for the connection; the lookup has one of its own.
  if (!tcp_system_start()) {
    c.failure = TcpConnectFailure::no_network;
    return c;
  }
  const auto deadline = deadline_in(timeout_ms);
  const BoundedLookup found = look_up_within(address, tcp_lookup_flags(), timeout_ms, lookup);
  if (found.timed_out) {
    c.failure = TcpConnectFailure::lookup_timed_out;
    c.code = tcp_timed_out_code();
    c.reason = tcp_reason_of(c.code);
    tcp_system_stop();
    return c;
  }
  const int result = found.result;
  addrinfo *list = found.list;
  if (list == nullptr) {
    c.failure =
        tcp_host_unknown(result) ? TcpConnectFailure::no_such_host : TcpConnectFailure::other;
    c.code = result;
    c.reason = tcp_lookup_reason(result);
    tcp_system_stop();
    return c;
  }
  c = tcp_connect_to(list, deadline);
  freeaddrinfo(list);
  if (c.failure != TcpConnectFailure::none) {
    tcp_system_stop();
  }
  return c;
}

TcpConnection tcp_connect(const NetAddress &address, int32_t timeout_ms) {
  return tcp_connect_by(address, timeout_ms, tcp_look_up);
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

std::vector<std::string> tcp_numeric_hosts_by(const NetAddress &address, int32_t timeout_ms,
                                              TcpLookup lookup) {
  std::vector<std::string> hosts;
  if (!tcp_system_start()) {
    return hosts;
  }
  addrinfo *list = look_up_within(address, 0, timeout_ms, lookup).list;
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

std::vector<std::string> tcp_numeric_hosts(const NetAddress &address, int32_t timeout_ms) {
  return tcp_numeric_hosts_by(address, timeout_ms, tcp_look_up);
}
