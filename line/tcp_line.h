// A TCP connection as a line: the bytes as they are, both ways. A port on a device server in raw
// mode ("socket://") is one; the RFC 2217 filter (rfc2217_line.h) stands on one.
#pragma once

#include <cstdint>

#include "line/line.h"
#include "line/port_name.h"

// Connects within timeout_ms. The line's latency is the connection's round trip; a failure says
// why, naming the address.
Line open_tcp_line(const NetAddress &address, int32_t timeout_ms);
