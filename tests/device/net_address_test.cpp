/*
 * Pins down which port names count as network addresses and how such a name splits into scheme,
 * host and port. Each test walks a table, so a new case is a new row. The first asks
 * looks_like_net_port alone; the others call parse_net_port, which yields an address or leaves its
 * reason in the caller's string.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/net_address.h"

namespace {

TEST(NetAddress, WhatCountsAsANetworkName) {
  struct Case {
    const char *name;
    bool net;
  };
  const Case cases[] = {
      {"rfc2217://host:2000", true}, {"SOCKET://host:2000", true}, {"ftp://host", true},
      {"rfc2217://", true},          {"x+y.z-1://a", true},        {"COM1", false},
      {"/dev/ttyUSB0", false},       {"C:\\port", false},          {"://host:1", false},
      {"1abc://host:1", false},      {"rfc2217:host:1", false},    {"", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(looks_like_net_port(c.name), c.net) << c.name;
  }
}

TEST(NetAddress, GoodNames) {
  struct Case {
    const char *name;
    NetScheme scheme;
    const char *host;
    uint16_t port;
  };
  // The scheme ignores case but the host keeps its own, brackets are stripped from IPv6 hosts, and
  // "0023" reads as decimal 23, not octal 19.
  const Case cases[] = {
      {"rfc2217://ser2net.local:2000", NetScheme::rfc2217, "ser2net.local", 2000},
      {"RFC2217://Host-1:1", NetScheme::rfc2217, "Host-1", 1},
      {"socket://192.168.0.10:65535", NetScheme::raw, "192.168.0.10", 65535},
      {"Socket://[::1]:4001", NetScheme::raw, "::1", 4001},
      {"rfc2217://[fe80::1:2]:0023", NetScheme::rfc2217, "fe80::1:2", 23},
      {"rfc2217://[::ffff:10.0.0.1]:7000", NetScheme::rfc2217, "::ffff:10.0.0.1", 7000},
  };
  for (const Case &c : cases) {
    std::string error;
    const auto address = parse_net_port(c.name, error);
    // Must be an ASSERT: the lines below dereference address.
    ASSERT_TRUE(address) << c.name << ": " << error;
    EXPECT_EQ(address->scheme, c.scheme) << c.name;
    EXPECT_EQ(address->host, c.host) << c.name;
    EXPECT_EQ(address->port, c.port) << c.name;
  }
}

TEST(NetAddress, BadNamesSayWhy) {
  struct Case {
    const char *name;
    const char *reason; // a part of the message
  };
  // The twenty-digit port exceeds even 64 bits, yet must be reported as out of range, not wrap
  // into a valid number.
  const Case cases[] = {
      {"rfc2217://host", "keine Portnummer"},
      {"rfc2217://host:", "keine Portnummer"},
      {"rfc2217://host:x1", "keine Portnummer"},
      {"rfc2217://host:0", "1 bis 65535"},
      {"rfc2217://host:65536", "1 bis 65535"},
      {"rfc2217://host:99999999999999999999", "1 bis 65535"},
      {"telnet://host:23", "unbekanntes Schema \"telnet\""},
      {"rfc2217://host:2000/", "nach der Portnummer: \"/\""},
      {"rfc2217://host:2000 ", "nach der Portnummer"},
      {"rfc2217://host:+2000", "keine Portnummer"},
      {"rfc2217://:2000", "kein Rechnername"},
      {"rfc2217://", "kein Rechnername"},
      {"rfc2217://[]:2000", "IPv6-Adresse"},
      {"rfc2217://[::1:2000", "Klammer"},
      {"rfc2217://[::1]2000", "\":PORT\""},
      {"rfc2217://[::1]", "keine Portnummer"},
      {"rfc2217://[host]:2000", "IPv6-Adresse"},
      {"rfc2217://::1:2000", "eckige Klammern"},
      {"rfc2217://user@host:2000", "Rechnername"},
      {"COM1", "keine Netzwerkadresse"},
  };
  for (const Case &c : cases) {
    // Fresh for each row, so an earlier message cannot satisfy the search below.
    std::string error;
    EXPECT_FALSE(parse_net_port(c.name, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

} // namespace
