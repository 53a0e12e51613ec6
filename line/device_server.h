// Ports on serial device servers as lines: "rfc2217://HOST:PORT" (the RFC 2217 filter over a TCP
// line: the program sets the line as on a local port and checks what the server confirms) and
// "socket://HOST:PORT" (a TCP line with the bytes as they are; the line is the server's own
// configuration). Beside them every other name is a local serial port, so that a front end that
// takes both opens them through one opener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line/line.h"
#include "line/port_name.h"

inline constexpr int32_t default_net_timeout_ms = 3000;

// Connects and sets up the connection (the name's lookup, connecting, the negotiation, the
// line's settings confirmed), all within timeout_ms, counted from the name's first lookup when
// its identities were looked up before (any_port_identities); everything the server sent before
// the line is ready is dropped. A failure that names a bound names timeout_ms. Nothing is left open
// when it fails; a server that reports that another client holds its device fails as server_busy,
// once it has said so while it was asked again (busy_asked_for_ms). The line's latency is the
// path's round trip: the larger of the connect's, the negotiation's (RFC 2217) and round_trip_ms.
Line open_device_server_line(const NetAddress &address, const LineSettings &settings,
                             int32_t timeout_ms, int32_t round_trip_ms = 0);

// ser2net lets its device go some 10 ms after a client has closed, and a one-shot forwarder may
// be between two clients: a server that turns a new connection away is asked again, within the
// set-up's bound, for this long and the path's round trip more (the connect's, round_trip_ms or
// the time the server took to turn the connection away), which the last client's close may need
// to reach it.
inline constexpr int32_t busy_asked_for_ms = 500;

// A network name opens a device server's line, any other a local serial port.
Line open_any_line(const std::string &port, const LineSettings &settings, int32_t timeout_ms,
                   int32_t round_trip_ms = 0);
inline constexpr LineOpener any_port_opener{open_any_line, default_net_timeout_ms, 0};

// port_identity for both kinds, as a list: two names are one port when their lists share an
// entry. A network name has one for each address a connect to its host would try, so that a
// name and any of its addresses (localhost and 127.0.0.1, either scheme) are one port. A name
// that does not resolve within timeout_ms stands for itself. The lookup is kept for the port's
// connect, whose bound counts from its start.
std::vector<std::string> any_port_identities(const std::string &port, int32_t timeout_ms);
// The identities of several ports, their names looked up side by side.
std::vector<std::vector<std::string>> any_ports_identities(const std::vector<std::string> &ports,
                                                           int32_t timeout_ms);
bool same_port(const std::vector<std::string> &a, const std::vector<std::string> &b);
