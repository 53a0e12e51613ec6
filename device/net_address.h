// Names of ports on serial device servers: "rfc2217://HOST:PORT" (Telnet with the COM port
// control option) and "socket://HOST:PORT" (the bytes as they are). Names only; no lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class NetScheme { rfc2217, raw };

struct NetAddress {
  NetScheme scheme;
  std::string host; // a name, an IPv4 address, or an IPv6 address without its brackets
  uint16_t port;
};

// True when the name is meant as a network port at all (any "scheme://"), so that a malformed
// one is reported as such rather than opened as a file.
bool looks_like_net_port(const std::string &name);
// The address, or nullopt with the reason in German in error.
std::optional<NetAddress> parse_net_port(const std::string &name, std::string &error);
