// What each platform's socket file (net_socket_posix.cpp, net_socket_win32.cpp) gives the
// portable part of the connection (net_socket.cpp): the few calls whose names, errors or
// waiting differ between the systems.
#pragma once

#include <cstdint>
#include <string>

#include "line/tcp_socket.h"

struct addrinfo;

// Starts the system's sockets for one user and stops them again (Winsock counts its users);
// false when they do not start.
bool tcp_system_start();
void tcp_system_stop();
// The flags of the lookup for a connection: only the kinds of address this machine has.
int tcp_lookup_flags();
// Whether a lookup's result says that the name is unknown, and its words.
bool tcp_host_unknown(int lookup_result);
std::string tcp_lookup_reason(int lookup_result);
// One address within the deadline: the connected, non-blocking socket with Nagle's delay off, or
// -1 with the system's error in code.
intptr_t tcp_connect_one(const addrinfo &address, LineClock::time_point deadline, int &code);
// The system's error for a time-out, what an error means for a connect, and its words.
int tcp_timed_out_code();
TcpConnectFailure tcp_failure_of(int code);
std::string tcp_reason_of(int code);
// Sends what the connection takes now: the number sent, 0 when it takes nothing just now, or
// line_broken.
int32_t tcp_send_some(TcpSocket socket, const uint8_t *bytes, int32_t count);
// Waits until the connection takes bytes, at most timeout_ms: 1, 0, or line_broken.
int32_t tcp_wait_writable(TcpSocket socket, int32_t timeout_ms);
