// A TCP connection as a line: the bytes as they are, both ways. A port on a device server in raw
// mode ("socket://") is one; the RFC 2217 filter (rfc2217_line.h) stands on one.
#pragma once

#include <cstdint>

#include "line/line.h"
#include "line/port_name.h"

#include <string>

// Connects within timeout_ms. The line's latency is the connection's round trip; a failure says
// why, naming the address. A connection that ends when all it carried was text keeps that text
// as the server's words (server_text), and ends as server_busy when they say that another client
// holds the device: a server far away may say so only after the first exchange has begun.
Line open_tcp_line(const NetAddress &address, int32_t timeout_ms);

// Whether a device server's words say that another client holds its device (ser2net: "Port
// already in use").
bool server_says_busy(const std::string &words);
