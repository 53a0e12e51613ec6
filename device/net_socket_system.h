// What each platform's socket file (net_socket_posix.cpp, net_socket_win32.cpp) gives the
// portable part of the connection (net_socket.cpp): the few calls whose names, errors or
// waiting differ between the systems.
#pragma once

#include <cstdint>
#include <string>

#include "device/net_socket.h"

struct addrinfo;

// Starts the system's sockets for one user and stops them again (Winsock counts its users);
// false when they do not start.
bool net_system_start();
void net_system_stop();
// The flags of the lookup for a connection: only the kinds of address this machine has.
int net_lookup_flags();
// Whether a lookup's result says that the name is unknown, and its words.
bool net_host_unknown(int lookup_result);
std::string net_lookup_reason(int lookup_result);
// One address within the deadline: the connected, non-blocking socket with Nagle's delay off, or
// -1 with the system's error in code.
intptr_t net_connect_one(const addrinfo &address, LinkClock::time_point deadline, int &code);
// The system's error for a time-out, what an error means for a connect, and its words.
int net_timed_out_code();
NetConnectFailure net_failure_of(int code);
std::string net_reason_of(int code);
// Sends what the connection takes now: the number sent, 0 when it takes nothing just now, or
// link_failed.
int32_t net_send_some(NetSocket socket, const uint8_t *bytes, int32_t count);
// Waits until the connection takes bytes, at most timeout_ms: 1, 0, or link_failed.
int32_t net_wait_writable(NetSocket socket, int32_t timeout_ms);
