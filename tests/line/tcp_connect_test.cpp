// The connect to a name's addresses on loopback: a silent address (a listener whose queue is
// full drops further connects without a word) does not hold up the next one, a refusal moves on
// at once, every attempt ends at the one bound, and a lookup that does not end is given up at
// the bound.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <atomic>
#include <string>
#include <vector>

#include "line/tcp_socket_system.h"

namespace {

using std::chrono::milliseconds;
using Raw = decltype(socket(0, 0, 0));

void close_raw(intptr_t handle) {
  TcpAttempt a{TcpAttemptState::pending, handle, 0, {}};
  tcp_attempt_close(a);
}

// The loopback address and port as a lookup gives them; the caller frees the list.
addrinfo *loopback(uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo *list = nullptr;
  EXPECT_EQ(getaddrinfo("127.0.0.1", std::to_string(port).c_str(), &hints, &list), 0);
  return list;
}

enum class Peer : uint8_t { good, silent, refused };

// A loopback port that accepts, drops connects silently, or refuses them. A silent one listens
// with no room in its queue and one connection filling it, never accepted.
struct Server {
  intptr_t fd = -1;
  uint16_t port = 0;
  intptr_t filler = -1;

  explicit Server(Peer peer) {
    fd = static_cast<intptr_t>(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(static_cast<Raw>(fd), reinterpret_cast<sockaddr *>(&a), size) != 0 ||
        getsockname(static_cast<Raw>(fd), reinterpret_cast<sockaddr *>(&a), &size) != 0) {
      ADD_FAILURE() << "no loopback port";
    }
    port = ntohs(a.sin_port);
    if (peer == Peer::refused) {
      close_raw(fd);
      fd = -1;
      return;
    }
    if (listen(static_cast<Raw>(fd), peer == Peer::silent ? 0 : 4) != 0) {
      ADD_FAILURE() << "no listener";
    }
    if (peer == Peer::silent) {
      addrinfo *self = loopback(port);
      const TcpConnection c = tcp_connect_to(self, deadline_in(2000));
      freeaddrinfo(self);
      EXPECT_EQ(c.failure, TcpConnectFailure::none) << "the queue's one connection";
      filler = c.socket.handle;
    }
  }
  ~Server() {
    close_raw(filler);
    close_raw(fd);
  }
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;
};

uint16_t peer_port(intptr_t handle) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  getpeername(static_cast<Raw>(handle), reinterpret_cast<sockaddr *>(&a), &size);
  return ntohs(a.sin_port);
}

class TcpConnect : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(tcp_system_start()); }
  void TearDown() override { tcp_system_stop(); }
};

TEST_F(TcpConnect, TheFirstAddressToAnswerWinsWithinTheOneBound) {
  struct Case {
    std::vector<Peer> peers;
    TcpConnectFailure failure;
    int32_t winner;
  };
  using P = Peer;
  using F = TcpConnectFailure;
  const Case cases[] = {
      {{P::silent, P::good}, F::none, 1},
      {{P::refused, P::good}, F::none, 1},
      {{P::silent, P::refused, P::good}, F::none, 2},
      {{P::silent, P::silent}, F::timed_out, -1},
      // A refusal names the trouble only when no address stayed silent.
      {{P::refused, P::silent}, F::timed_out, -1},
      {{P::refused, P::refused}, F::refused, -1},
  };
  constexpr int32_t bound_ms = 700;
  for (const Case &c : cases) {
    const std::string name = "case " + std::to_string(&c - cases);
    std::vector<Server *> servers;
    addrinfo *list = nullptr;
    addrinfo **end = &list;
    for (const Peer peer : c.peers) {
      servers.push_back(new Server(peer));
      *end = loopback(servers.back()->port);
      end = &(*end)->ai_next;
    }
    const auto began = LineClock::now();
    const TcpConnection got = tcp_connect_to(list, began + milliseconds(bound_ms));
    const auto took = LineClock::now() - began;
    EXPECT_EQ(got.failure, c.failure) << name;
    if (c.winner >= 0 && got.failure == F::none) {
      EXPECT_EQ(peer_port(got.socket.handle), servers[static_cast<size_t>(c.winner)]->port) << name;
      // From the winner's own start, not the first attempt's.
      EXPECT_LT(got.round_trip, tcp_attempt_delay) << name;
      // That the winner answered within the bound at all shows the silent ones did not hold it
      // up; how soon it came is the benchmark's to measure, not a test's to assert.
      close_raw(got.socket.handle);
    }
    if (c.failure == F::timed_out) {
      EXPECT_GE(took, milliseconds(bound_ms - 1)) << name;
      EXPECT_LT(took, milliseconds(bound_ms) + tcp_attempt_delay) << name << ": one bound for all";
    }
    for (addrinfo *a = list; a != nullptr;) {
      addrinfo *next = a->ai_next;
      a->ai_next = nullptr;
      freeaddrinfo(a);
      a = next;
    }
    for (Server *s : servers) {
      delete s;
    }
  }
}

TEST(TcpConnectOrder, TheFamiliesTakeTurnsFromTheFirstAddresss) {
  struct Case {
    const char *families; // 4 or 6 for each address, in the lookup's order
    const char *order;    // the addresses' places, in the order they are tried
  };
  const Case cases[] = {
      {"66644", "03142"},
      {"46", "01"},
      {"4666", "0123"},
      {"6", "0"},
      {"64646", "01234"},
      {"44444444444444444444", "0123456789:;<=>?"}, // no more than the most there can be
  };
  for (const Case &c : cases) {
    std::vector<addrinfo> list(std::string(c.families).size());
    for (size_t i = 0; i < list.size(); ++i) {
      list[i].ai_family = c.families[i] == '6' ? AF_INET6 : AF_INET;
      list[i].ai_next = i + 1 < list.size() ? &list[i + 1] : nullptr;
    }
    const addrinfo *order[tcp_addresses_max];
    const int32_t n = tcp_order_addresses(list.data(), order);
    std::string places;
    for (int32_t i = 0; i < n; ++i) {
      places += static_cast<char>('0' + (order[i] - list.data()));
    }
    EXPECT_EQ(places, c.order) << c.families;
  }
}

// Lookups in place of the system's: one that hangs until the test lets it go, one that answers
// late but within the bound, each counting its calls.
std::atomic<bool> lookup_let_go{false};
std::atomic<bool> lookup_returned{false};
std::atomic<int32_t> lookups{0};

int hanging_lookup(const NetAddress &, int, addrinfo **) {
  ++lookups;
  for (int32_t i = 0; i < 2000 && !lookup_let_go; ++i) {
    line_sleep(5);
  }
  lookup_returned = true;
  return -1;
}

// The loopback address at the name's port, after a while.
int late_lookup(const NetAddress &address, int flags, addrinfo **list) {
  ++lookups;
  line_sleep(50);
  return tcp_look_up(NetAddress{address.scheme, "127.0.0.1", address.port}, flags, list);
}

// Names that resolve, after most of a bound, to a silent address and then one that answers
// (as the silent one's next address would be tried, 250 ms after it).
constexpr int32_t slow_bound_ms = 1500;
uint16_t silent_port = 0;
uint16_t answering_port = 0;

int slow_lookup(const NetAddress &, int, addrinfo **list) {
  ++lookups;
  line_sleep(slow_bound_ms - 200);
  *list = loopback(silent_port);
  (*list)->ai_next = loopback(answering_port);
  return 0;
}

// Both lookups of a name, the connect's and the one that tells whether two names are one
// device, are given up at the bound.
TEST_F(TcpConnect, ALookupThatDoesNotEndIsGivenUpAtTheBound) {
  const NetAddress address{NetScheme::raw, "hanging.zaft.invalid", 9};
  for (const bool connect : {true, false}) {
    lookup_let_go = false;
    lookup_returned = false;
    const auto began = LineClock::now();
    if (connect) {
      const TcpConnection c = tcp_connect_by(address, 300, hanging_lookup);
      EXPECT_EQ(c.failure, TcpConnectFailure::lookup_timed_out);
    } else {
      EXPECT_TRUE(tcp_numeric_hosts_by(address, 300, hanging_lookup).empty());
    }
    const auto took = LineClock::now() - began;
    EXPECT_GE(took, milliseconds(299)) << connect;
    // Well before the hanging lookup's own end, ten seconds on.
    EXPECT_LT(took, milliseconds(5000)) << connect << ": one bound";
    // The abandoned lookup ends alone and frees what it shares with the caller.
    lookup_let_go = true;
    for (int32_t i = 0; i < 400 && !lookup_returned; ++i) {
      line_sleep(5);
    }
    EXPECT_TRUE(lookup_returned) << connect;
  }
}

TEST_F(TcpConnect, ALateLookupHandsItsAddressesOver) {
  Server server(Peer::good);
  const NetAddress address{NetScheme::raw, "late.zaft.invalid", server.port};
  const TcpConnection c = tcp_connect_by(address, 2000, late_lookup);
  ASSERT_EQ(c.failure, TcpConnectFailure::none);
  EXPECT_EQ(peer_port(c.socket.handle), server.port);
  tcp_close(c.socket);
}

// A host written as an address is no name: it is never looked up, so no thread waits for it.
TEST_F(TcpConnect, AnAddressIsNotLookedUp) {
  Server server(Peer::good);
  lookups = 0;
  const NetAddress address{NetScheme::raw, "127.0.0.1", server.port};
  const TcpConnection c = tcp_connect_by(address, 2000, late_lookup);
  ASSERT_EQ(c.failure, TcpConnectFailure::none);
  tcp_close(c.socket);
  EXPECT_EQ(tcp_numeric_hosts_by(address, 2000, late_lookup),
            std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(lookups, 0);
}

// A port's lookup, connect and set-up share one bound, and a name is looked up once: the connect
// takes over the lookup of the name's identities and the bound counts from its start. A lookup
// that takes most of the bound leaves too little for the silent address's next one, whichever
// call looked the name up; with the bound counted anew after the lookup the next address would
// answer. A lookup that did not end within the bound is not waited for a second time.
TEST_F(TcpConnect, TheLookupAndTheConnectShareTheOneBound) {
  Server silent(Peer::silent);
  Server answering(Peer::good);
  silent_port = silent.port;
  answering_port = answering.port;
  struct Case {
    const char *host;
    bool identities_first;
    TcpLookup lookup;
    int32_t bound_ms;
  };
  const Case cases[] = {
      {"slow-1.zaft.invalid", false, slow_lookup, slow_bound_ms},
      {"slow-2.zaft.invalid", true, slow_lookup, slow_bound_ms},
      {"hanging-1.zaft.invalid", true, hanging_lookup, 300},
  };
  for (const Case &c : cases) {
    lookups = 0;
    lookup_let_go = false;
    const NetAddress address{NetScheme::raw, c.host, 9};
    const auto began = LineClock::now();
    if (c.identities_first) {
      tcp_numeric_hosts_by(address, c.bound_ms, c.lookup);
    }
    const TcpConnection got = tcp_connect_by(address, c.bound_ms, c.lookup);
    EXPECT_NE(got.failure, TcpConnectFailure::none)
        << c.host << ": connected after " << (LineClock::now() - began).count() << " us";
    if (got.failure == TcpConnectFailure::none) {
      tcp_close(got.socket);
    }
    EXPECT_EQ(lookups, 1) << c.host;
    lookup_let_go = true;
  }
}

} // namespace
