#include <gtest/gtest.h>

#include <string>

#include "line/port_name.h"

namespace {

TEST(ComName, WhatCountsAsACOMName) {
  struct Case {
    const char *name;
    bool com;
  };
  // Letter case does not matter, but the number must start at 1 and have no leading zero, sign or
  // trailing text.
  const Case cases[] = {
      {"COM1", true},   {"com9", true},   {"Com256", true}, {"COM9999", true},
      {"COM0", false},  {"COM01", false}, {"COM", false},   {"COMx", false},
      {"COM1a", false}, {"COM-1", false}, {"LPT1", false},  {"", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(is_com_name(c.name), c.com) << c.name;
  }
}

#ifndef _WIN32
// COMn is /dev/ttyS(n-1) up to four digits; past them, and for a name that is no COM name, it is a
// file in the current folder, so that a message shows where it was looked for.
TEST(ComName, NativelyCOMnIsTheSerialPortBeforeIt) {
  struct Case {
    const char *port;
    const char *path;
  };
  // A path that already has a folder passes unchanged, and the empty name stays empty instead of
  // becoming "./".
  const Case cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com2", "/dev/ttyS1"},
      {"COM256", "/dev/ttyS255"},
      {"COM1000", "/dev/ttyS999"},
      {"COM9999", "/dev/ttyS9998"},
      {"COM10000", "./COM10000"},
      {"COM0", "./COM0"},
      {"COM01", "./COM01"},
      {"ttyUSB0", "./ttyUSB0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(port_device_path(c.port), c.path) << c.port;
  }
}
#endif

TEST(NetAddress, WhatCountsAsANetworkName) {
  struct Case {
    const char *name;
    bool net;
  };
  // What counts is "://" after a scheme that starts with a letter; a drive letter's colon or a
  // lone colon is not enough.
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
  // The scheme ignores case while the host keeps its own. Brackets are stripped from an IPv6 host,
  // and leading zeros leave the port decimal: 0023 is 23.
  const Case cases[] = {
      {"rfc2217://ser2net.local:2000", NetScheme::rfc2217, "ser2net.local", 2000},
      {"RFC2217://Host-1:1", NetScheme::rfc2217, "Host-1", 1},
      {"socket://192.168.0.10:65535", NetScheme::raw, "192.168.0.10", 65535},
      {"Socket://[::1]:4001", NetScheme::raw, "::1", 4001},
      {"rfc2217://[fe80::1:2]:0023", NetScheme::rfc2217, "fe80::1:2", 23},
      {"rfc2217://[::ffff:10.0.0.1]:7000", NetScheme::rfc2217, "::ffff:10.0.0.1", 7000},
  };
  for (const Case &c : cases) {
    const NetAddressParse parsed = parse_net_port(c.name);
    const auto &address = parsed.address;
    // Must stop the test here, because the checks below dereference the address.
    ASSERT_TRUE(address) << c.name << ": " << static_cast<int>(parsed.problem);
    EXPECT_EQ(address->scheme, c.scheme) << c.name;
    EXPECT_EQ(address->host, c.host) << c.name;
    EXPECT_EQ(address->port, c.port) << c.name;
  }
}

TEST(NetAddress, BadNamesSayWhy) {
  using P = NetAddressProblem;
  struct Case {
    const char *name;
    NetAddressProblem problem;
    const char *part; // the piece of the name that the problem names
  };
  // A port of twenty digits is out of range and must not wrap round to a valid one, while a sign
  // or letter in front means there is no port at all. An IPv6 host needs brackets because its own
  // colons would otherwise run into the port's.
  const Case cases[] = {
      {"rfc2217://host", P::no_port, ""},
      {"rfc2217://host:", P::no_port, ""},
      {"rfc2217://host:x1", P::no_port, ""},
      {"rfc2217://host:0", P::port_out_of_range, ""},
      {"rfc2217://host:65536", P::port_out_of_range, ""},
      {"rfc2217://host:99999999999999999999", P::port_out_of_range, ""},
      {"telnet://host:23", P::unknown_scheme, "telnet"},
      {"rfc2217://host:2000/", P::after_port, "/"},
      {"rfc2217://host:2000 ", P::after_port, " "},
      {"rfc2217://host:+2000", P::no_port, ""},
      {"rfc2217://:2000", P::no_host, ""},
      {"rfc2217://", P::no_host, ""},
      {"rfc2217://[]:2000", P::ipv6_invalid, ""},
      {"rfc2217://[::1:2000", P::ipv6_unclosed, ""},
      {"rfc2217://[::1]2000", P::ipv6_without_port, ""},
      {"rfc2217://[::1]", P::no_port, ""},
      {"rfc2217://[host]:2000", P::ipv6_invalid, "host"},
      {"rfc2217://::1:2000", P::ipv6_without_brackets, ""},
      {"rfc2217://user@host:2000", P::invalid_host, "user@host"},
      {"COM1", P::not_an_address, ""},
  };
  for (const Case &c : cases) {
    const NetAddressParse parsed = parse_net_port(c.name);
    EXPECT_FALSE(parsed.address) << c.name;
    EXPECT_EQ(parsed.problem, c.problem) << c.name;
    EXPECT_EQ(parsed.part, c.part) << c.name;
  }
}

} // namespace
