// A TCP connection to a device server, one realisation for each platform (tcp_socket_posix.cpp,
// tcp_socket_win32.cpp): connecting within a bound, and sending, receiving and waiting without
// ever blocking for longer than asked. The TCP line (tcp_line.cpp) is built on these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line/clock.h"
#include "line/line.h"
#include "line/port_name.h"

struct TcpSocket {
  intptr_t handle; // a descriptor, or Winsock's SOCKET; -1 for none
};

enum class TcpConnectFailure : uint8_t {
  none,
  no_network,       // the system starts no network connections
  no_such_host,     // the name does not resolve
  lookup_timed_out, // the lookup of the name did not end within the bound
  refused,          // nobody listens on the port
  timed_out,        // no connection within the bound
  no_descriptor,    // the program may open no more sockets (its limit of open files)
  other,            // unreachable, no route, a failure of the system
};

struct TcpConnection {
  TcpConnectFailure failure;
  TcpSocket socket;
  LineClock::duration round_trip; // how long the winning address's connect took: a round trip
  int32_t code;       // for a failure: the system's error (errno, a lookup's, Winsock's)
  std::string reason; // and its words
};

// Connects to the address's host and port, with Nagle's delay off, so that a frame's parts leave
// at once; the socket is non-blocking. The lookup of the name and the connects share the bound;
// a name's next address is tried beside one that stays silent. A host written as an address is
// not looked up. A name whose lookup began earlier (tcp_numeric_hosts, tcp_look_up_ahead) takes
// that lookup over, and the bound counts from its start: a lookup that has not ended by then is
// not waited for again.
TcpConnection tcp_connect(const NetAddress &address, int32_t timeout_ms);
// When a connect of the address begun now, and the set-up after it, must have ended: timeout_ms
// from now, or sooner when the name's lookup began earlier, so that the port's lookup, connect
// and set-up share the one bound.
LineClock::time_point tcp_port_deadline(const NetAddress &address, int32_t timeout_ms);

// What tcp_receive gives when the server has closed (or reset) the connection, as against
// line_broken (an error of the connection) and 0 (nothing has come).
inline constexpr int32_t tcp_closed = -2;

// Sends all the bytes unless the connection stops taking them for timeout_ms: gives the number
// sent, or line_broken.
int32_t tcp_send(TcpSocket socket, const uint8_t *bytes, int32_t count, int32_t timeout_ms);
// Takes what has arrived, up to count bytes, without waiting: the number taken, 0 when none has
// come, tcp_closed or line_broken.
int32_t tcp_receive(TcpSocket socket, uint8_t *buffer, int32_t count);
// Waits until bytes (or the end of the connection) can be received, at most timeout_ms: 1, 0
// after the time-out, or line_broken.
int32_t tcp_wait_readable(TcpSocket socket, int32_t timeout_ms);
void tcp_close(TcpSocket socket);

// Every address that a connect to the host would try, as digits ("127.0.0.1", "::1"), a host
// written as an address being that address; none when it does not resolve, or not within timeout_ms
// of its lookup's start (the lookup is then left to end alone). The lookup is kept for the name's
// connect, which takes it over.
std::vector<std::string> tcp_numeric_hosts(const NetAddress &address, int32_t timeout_ms);
// Starts the name's lookup, within timeout_ms, for a tcp_numeric_hosts or tcp_connect of the
// name to take over: several names are looked up side by side. Nothing for a host written as an
// address.
void tcp_look_up_ahead(const NetAddress &address, int32_t timeout_ms);
