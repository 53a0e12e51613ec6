// The names of ports: local serial ports (COMn, device paths) and ports on serial device servers,
// "rfc2217://HOST:PORT" (Telnet with the COM port control option) and "socket://HOST:PORT" (the
// bytes as they are). Names only; no lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "line/line.h"

enum class NetScheme { rfc2217, raw };

struct NetAddress {
  NetScheme scheme;
  std::string host; // a name, an IPv4 address, or an IPv6 address without its brackets
  uint16_t port;
};

struct NetAddressParse {
  std::optional<NetAddress> address;
  NetAddressProblem problem; // none when there is an address
  std::string part;          // the piece of the name that the problem names, if any
};

// "COMn" in any letter case, n a number from 1 on without leading zeros.
bool is_com_name(const std::string &name);
// True when the name is meant as a network port at all (any "scheme://"), so that a malformed
// one is reported as such rather than opened as a file.
bool looks_like_net_port(const std::string &name);
NetAddressParse parse_net_port(const std::string &name);
// "HOST:PORT", an IPv6 host in brackets.
std::string host_and_port(const NetAddress &address);

// The device that a local port name opens: natively its path (COMn is /dev/ttyS(n-1); "" for a
// name that names no port), on Windows "\\.\" and the name as far as it is used.
std::string port_device_path(const std::string &port);
// A text that two names of one device share (a link to it, "COMn" beside its device path, other
// letter cases of a COM name), for telling that two local ports are one.
std::string port_identity(const std::string &port);
