// A TCP connection to a device server, one realisation for each platform (net_socket_posix.cpp,
// net_socket_win32.cpp): connecting within a bound, and sending, receiving and waiting without
// ever blocking for longer than asked. The network link (net_link.cpp) is built on these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/net_address.h"
#include "device/serial.h"

struct NetSocket {
  intptr_t handle; // a descriptor, or Winsock's SOCKET; -1 for none
};

enum class NetConnectFailure : uint8_t {
  none,
  no_such_host, // the name does not resolve
  refused,      // nobody listens on the port
  timed_out,    // no connection within the bound
  other,        // unreachable, no route, a failure of the system
};

struct NetConnection {
  NetConnectFailure failure;
  NetSocket socket;
  LinkClock::duration round_trip; // how long the connect took: one round trip of the network
  std::string reason;             // German, for a failure
};

// Connects to the address's host and port (each address of a name in turn), with Nagle's delay
// off, so that a frame's parts leave at once; the socket is non-blocking.
NetConnection net_connect(const NetAddress &address, int32_t timeout_ms);

// What net_receive gives when the server has closed (or reset) the connection, as against
// link_failed (an error of the connection) and 0 (nothing has come).
inline constexpr int32_t net_closed = -2;

// Sends all the bytes unless the connection stops taking them for timeout_ms: gives the number
// sent, or link_failed.
int32_t net_send(NetSocket socket, const uint8_t *bytes, int32_t count, int32_t timeout_ms);
// Takes what has arrived, up to count bytes, without waiting: the number taken, 0 when none has
// come, net_closed or link_failed.
int32_t net_receive(NetSocket socket, uint8_t *buffer, int32_t count);
// Waits until bytes (or the end of the connection) can be received, at most timeout_ms: 1, 0
// after the time-out, or link_failed.
int32_t net_wait_readable(NetSocket socket, int32_t timeout_ms);
// Lets the time pass (a link whose buffers are full must not spin on a readable socket).
void net_sleep(int32_t ms);
void net_close(NetSocket socket);

// Every address that the host resolves to, as digits ("127.0.0.1", "::1"); none when it does
// not resolve.
std::vector<std::string> net_numeric_hosts(const NetAddress &address);
