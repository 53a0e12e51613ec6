// Ports on serial device servers as links: "rfc2217://HOST:PORT" (Telnet with the COM port
// control option: the program sets the line as on a local port and checks what the server
// confirms) and "socket://HOST:PORT" (the bytes as they are; the line is the server's own
// configuration). Beside them every other name is a local serial port, so that a front end that
// takes both opens them through one opener.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/net_address.h"
#include "device/serial.h"

inline constexpr int32_t default_net_timeout_ms = 3000;

// Connects and sets up the connection, each wait (connecting, the negotiation, the line's
// settings confirmed) bounded by timeout_ms; everything the server sent before the link is
// ready is dropped. Nothing is left open when it fails; error says why in German (code 0), and
// busy when the server reports that another client holds its device.
std::optional<SerialLink> open_net_link(const NetAddress &address, int32_t timeout_ms,
                                        LinkOpenError *error);

// A network name opens a network link, any other a local serial port (open_link).
std::optional<SerialLink> open_any_link(const std::string &port, int32_t timeout_ms,
                                        LinkOpenError *error);
inline constexpr LinkOpener any_port_opener{open_any_link, default_net_timeout_ms};

// port_identity for both kinds, as a list: two names are one port when their lists share an
// entry. A network name has one for each address its host resolves to, so that a name and any
// of its addresses (localhost and 127.0.0.1, either scheme) are one port.
std::vector<std::string> any_port_identities(const std::string &port);
bool same_port(const std::vector<std::string> &a, const std::vector<std::string> &b);
