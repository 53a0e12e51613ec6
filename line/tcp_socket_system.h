// What each platform's socket file (tcp_socket_posix.cpp, tcp_socket_win32.cpp) gives the
// portable part of the connection (tcp_socket.cpp): the few calls whose names, errors or
// waiting differ between the systems. The portable part's own steps are here too, so that the
// tests can give them addresses and a lookup of their own.
#pragma once

#include <chrono>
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
// The system's error for a time-out, what an error means for a connect, and its words.
int tcp_timed_out_code();
TcpConnectFailure tcp_failure_of(int code);
std::string tcp_reason_of(int code);
// Sends what the connection takes now: the number sent, 0 when it takes nothing just now, or
// line_broken.
int32_t tcp_send_some(TcpSocket socket, const uint8_t *bytes, int32_t count);
// Waits until the connection takes bytes, at most timeout_ms: 1, 0, or line_broken.
int32_t tcp_wait_writable(TcpSocket socket, int32_t timeout_ms);

// A job on a thread of its own, which any number of callers may wait for, each within a bound
// of its own, and leave to end alone: a descriptor that hangs up at the job's end, or the
// thread's handle. Where no thread starts, the job has run in tcp_job_start and handle is -1.
struct TcpJob {
  intptr_t handle;
};
TcpJob tcp_job_start(void (*job)(void *context), void *context);
// True once the job has ended, waiting at most timeout_ms for it.
bool tcp_job_wait(TcpJob job, int32_t timeout_ms);
// Lets go of the job's handle, whether or not the job has ended.
void tcp_job_release(TcpJob job);
// The system's error behind a lookup's result, where the result says only that there was one
// (EAI_SYSTEM: errno, read on the lookup's own thread); else 0.
int tcp_lookup_system_code(int lookup_result);

// Whether a receive is acknowledged at once (TCP_QUICKACK, SIO_TCP_SET_ACK_FREQUENCY), as it
// always is: off only for a benchmark that measures what it is worth.
void tcp_set_quick_acknowledgement(bool on);

// One connect to one address, made without blocking.
enum class TcpAttemptState : uint8_t { idle, pending, connected, failed };
struct TcpAttempt {
  TcpAttemptState state;
  intptr_t handle; // the socket while pending or connected, else -1
  int code;        // for a failed one: the system's error
  LineClock::time_point started;
};
// Starts the connect: pending, connected at once, or failed (the socket closed again).
void tcp_attempt_start(const addrinfo &address, TcpAttempt &attempt);
// Waits at most timeout_ms until one of the pending attempts has connected or failed, and marks
// each that has; a failed one's socket is closed.
void tcp_attempts_wait(TcpAttempt *attempts, int32_t count, int32_t timeout_ms);
// The winner's socket as a connection's: Nagle's delay off, so that a frame's parts leave at once.
void tcp_attempt_won(const TcpAttempt &attempt);
// Closes an attempt's socket (the system's sockets stay started).
void tcp_attempt_close(TcpAttempt &attempt);

// How long an address may stay silent before the next one is tried beside it: several round
// trips of a slow network, yet short against any bound a user gives; the figure of RFC 8305.
inline constexpr std::chrono::milliseconds tcp_attempt_delay{250};
// The addresses of a name that are tried: more than any device server has.
inline constexpr int32_t tcp_addresses_max = 16;

// The order in which a name's addresses are tried: the lookup's, with the two families taking
// turns from the first address's, so that a family without a route costs one delay, not one for
// each of its addresses. Gives the number put into order (at most tcp_addresses_max).
int32_t tcp_order_addresses(const addrinfo *list, const addrinfo **order);
// Connects to the first of the addresses that answers, starting one after the other at the
// delay and at once after a failure, all within the deadline. No lookup; the system's sockets
// must have been started.
TcpConnection tcp_connect_to(const addrinfo *list, LineClock::time_point deadline);

// How a name is looked up: getaddrinfo's result, and in list the addresses for freeaddrinfo.
using TcpLookup = int (*)(const NetAddress &address, int flags, addrinfo **list);
int tcp_look_up(const NetAddress &address, int flags, addrinfo **list);
// tcp_connect, tcp_numeric_hosts, tcp_look_up_ahead and tcp_port_deadline with the lookup
// given; a name looked up by one lookup is not shared with another's.
TcpConnection tcp_connect_by(const NetAddress &address, int32_t timeout_ms, TcpLookup lookup);
std::vector<std::string> tcp_numeric_hosts_by(const NetAddress &address, int32_t timeout_ms,
                                              TcpLookup lookup);
void tcp_look_up_ahead_by(const NetAddress &address, int32_t timeout_ms, TcpLookup lookup);
LineClock::time_point tcp_port_deadline_by(const NetAddress &address, int32_t timeout_ms,
                                           TcpLookup lookup);
