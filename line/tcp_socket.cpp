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
#include <vector>

namespace {

// A name's lookup on a thread of its own. It is kept for whoever asks for the same name while it
// lasts (the identities of the ports first, then the port's connect, which takes it over), so
// that a name is looked up once and the port's bound counts from the lookup's start: whoever
// waits for it waits no longer than its deadline, and one that has not ended by then is left to
// end alone. Freed by whichever lets go last: the table, the thread, those who wait.
struct Lookup {
  TcpLookup lookup;
  NetAddress address;
  int flags;
  LineClock::time_point deadline;
  int32_t holders; // counted under the table's lock
  TcpJob job;
  std::atomic<bool> ended;
  int result;
  int system_code;
  addrinfo *list;
};

// The lookups kept, under a lock that is held only to look through them: never while waiting.
std::atomic_flag kept_lock = ATOMIC_FLAG_INIT;
std::vector<Lookup *> *kept = nullptr; // never freed: a lookup still running may outlive main

struct KeptLock {
  KeptLock() {
    while (kept_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~KeptLock() { kept_lock.clear(std::memory_order_release); }
  KeptLock(const KeptLock &) = delete;
  KeptLock &operator=(const KeptLock &) = delete;
};

void free_lookup(Lookup *l) {
  if (l->list != nullptr) {
    freeaddrinfo(l->list);
  }
  tcp_job_release(l->job);
  delete l;
}

void let_go(Lookup *l) {
  bool last = false;
  {
    const KeptLock lock;
    last = --l->holders == 0;
  }
  if (last) {
    free_lookup(l);
  }
}

void look_up_alone(void *context) {
  auto *l = static_cast<Lookup *>(context);
  l->result = l->lookup(l->address, l->flags, &l->list);
  l->system_code = l->result != 0 ? tcp_lookup_system_code(l->result) : 0;
  l->ended.store(true, std::memory_order_release);
  let_go(l);
  // The lookup's own use of the system's sockets, which was started for it.
  tcp_system_stop();
}

bool same_name(const Lookup &l, const NetAddress &address, int flags, TcpLookup lookup) {
  return l.lookup == lookup && l.flags == flags && l.address.port == address.port &&
         l.address.host == address.host;
}

// The name's lookup: the one kept for it, or, when none is kept or the one kept has ended and its
// deadline has passed, a new one with the deadline given. The caller holds it; one that takes it
// over takes it out of those kept, the others leave it there.
Lookup *lookup_of(const NetAddress &address, int flags, TcpLookup lookup,
                  LineClock::time_point deadline, bool take_over) {
  const auto now = LineClock::now();
  Lookup *found = nullptr;
  std::vector<Lookup *> stale;
  {
    const KeptLock lock;
    if (kept == nullptr) {
      kept = new std::vector<Lookup *>();
    }
    for (auto i = kept->begin(); i != kept->end();) {
      Lookup *l = *i;
      if (l->ended.load(std::memory_order_acquire) && now >= l->deadline) {
        stale.push_back(l);
        i = kept->erase(i);
      } else if (same_name(*l, address, flags, lookup)) {
        found = l;
        if (take_over) {
          kept->erase(i); // the table's hold passes to the caller
        } else {
          ++l->holders;
        }
        break;
      } else {
        ++i;
      }
    }
  }
  for (Lookup *l : stale) {
    let_go(l);
  }
  if (found != nullptr) {
    return found;
  }
  // Held by the caller, the thread and, unless taken over, the table; kept only once its thread
  // has started, so that whoever finds it can wait for it.
  auto *l = new Lookup{lookup,     address, flags, deadline, take_over ? 2 : 3,
                       TcpJob{-1}, {false}, 0,     0,        nullptr};
  // The lookup's own use of the system's sockets, which it stops when it ends.
  if (tcp_system_start()) {
    l->job = tcp_job_start(look_up_alone, l);
  } else {
    l->result = -1;
    l->ended = true;
    --l->holders; // no thread
  }
  if (!take_over) {
    const KeptLock lock;
    kept->push_back(l);
  }
  return l;
}

// What a lookup came to within the deadline: timed out when it has not ended by then (it is then
// left to end alone), else its result; list, when it found addresses, stays the lookup's.
struct FoundAddresses {
  bool timed_out;
  int result;
  int system_code;
  const addrinfo *list;
};

FoundAddresses wait_for(Lookup &l, LineClock::time_point deadline) {
  if (!l.ended.load(std::memory_order_acquire)) {
    tcp_job_wait(l.job, ms_until(std::min(deadline, l.deadline)));
  }
  if (!l.ended.load(std::memory_order_acquire)) {
    return FoundAddresses{true, 0, 0, nullptr};
  }
  return FoundAddresses{false, l.result, l.system_code, l.result == 0 ? l.list : nullptr};
}

// A host written as an address needs no lookup and no thread: numeric_look_up gives its list at
// once, with the flags given (which may rule its kind of address out).
bool is_numeric(const NetAddress &address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo *list = nullptr;
  const bool numeric = getaddrinfo(address.host.c_str(), "1", &hints, &list) == 0;
  if (list != nullptr) {
    freeaddrinfo(list);
  }
  return numeric;
}

int numeric_look_up(const NetAddress &address, int flags, addrinfo **list) {
  return tcp_look_up(address, flags | AI_NUMERICHOST | AI_NUMERICSERV, list);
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
  // Taken before the lookup: the lookup and the connects share it.
  auto deadline = deadline_in(timeout_ms);
  const int flags = tcp_lookup_flags();
  Lookup *l = nullptr;
  FoundAddresses found{false, 0, 0, nullptr};
  addrinfo *numeric = nullptr;
  if (is_numeric(address)) {
    found.result = numeric_look_up(address, flags, &numeric);
    found.list = found.result == 0 ? numeric : nullptr;
  } else {
    l = lookup_of(address, flags, lookup, deadline, true);
    deadline = std::min(deadline, l->deadline);
    found = wait_for(*l, deadline);
  }
  if (found.timed_out) {
    c.failure = TcpConnectFailure::lookup_timed_out;
    c.code = tcp_timed_out_code();
    c.reason = tcp_reason_of(c.code);
  } else if (found.list == nullptr &&
             tcp_failure_of(found.system_code) == TcpConnectFailure::no_descriptor) {
    c.failure = TcpConnectFailure::no_descriptor;
    c.code = found.system_code;
    c.reason = tcp_reason_of(c.code);
  } else if (found.list == nullptr) {
    c.failure =
        tcp_host_unknown(found.result) ? TcpConnectFailure::no_such_host : TcpConnectFailure::other;
    c.code = found.result;
    c.reason = tcp_lookup_reason(found.result);
  } else {
    c = tcp_connect_to(found.list, deadline);
  }
  if (numeric != nullptr) {
    freeaddrinfo(numeric);
  }
  if (l != nullptr) {
    let_go(l);
  }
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
  Lookup *l = nullptr;
  addrinfo *numeric = nullptr;
  const addrinfo *list = nullptr;
  if (is_numeric(address)) {
    // The address itself, whichever kinds of address this machine has.
    list = numeric_look_up(address, 0, &numeric) == 0 ? numeric : nullptr;
  } else {
    const auto deadline = deadline_in(timeout_ms);
    l = lookup_of(address, tcp_lookup_flags(), lookup, deadline, false);
    list = wait_for(*l, deadline).list;
  }
  for (const addrinfo *a = list; a != nullptr; a = a->ai_next) {
    char host[NI_MAXHOST] = {};
    if (getnameinfo(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), host, sizeof host, nullptr,
                    0, NI_NUMERICHOST) == 0) {
      hosts.push_back(host);
    }
  }
  if (numeric != nullptr) {
    freeaddrinfo(numeric);
  }
  if (l != nullptr) {
    let_go(l);
  }
  tcp_system_stop();
  return hosts;
}

std::vector<std::string> tcp_numeric_hosts(const NetAddress &address, int32_t timeout_ms) {
  return tcp_numeric_hosts_by(address, timeout_ms, tcp_look_up);
}

void tcp_look_up_ahead_by(const NetAddress &address, int32_t timeout_ms, TcpLookup lookup) {
  if (!tcp_system_start()) {
    return;
  }
  if (!is_numeric(address)) {
    let_go(lookup_of(address, tcp_lookup_flags(), lookup, deadline_in(timeout_ms), false));
  }
  tcp_system_stop();
}

void tcp_look_up_ahead(const NetAddress &address, int32_t timeout_ms) {
  tcp_look_up_ahead_by(address, timeout_ms, tcp_look_up);
}

LineClock::time_point tcp_port_deadline_by(const NetAddress &address, int32_t timeout_ms,
                                           TcpLookup lookup) {
  const auto deadline = deadline_in(timeout_ms);
  const auto now = LineClock::now();
  const int flags = tcp_lookup_flags();
  const KeptLock lock;
  if (kept == nullptr) {
    return deadline;
  }
  for (const Lookup *l : *kept) {
    // One that has ended and whose deadline has passed is done with: the connect looks anew.
    if (same_name(*l, address, flags, lookup) &&
        !(l->ended.load(std::memory_order_acquire) && now >= l->deadline)) {
      return std::min(deadline, l->deadline);
    }
  }
  return deadline;
}

LineClock::time_point tcp_port_deadline(const NetAddress &address, int32_t timeout_ms) {
  return tcp_port_deadline_by(address, timeout_ms, tcp_look_up);
}
