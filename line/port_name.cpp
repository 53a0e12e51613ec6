/*
 * Takes a network port name apart from left to right, scheme, then host, then port number, and
 * stops at the first piece that does not fit. The result then carries no address but the problem
 * found, and for some problems the offending text. The order of the checks therefore decides which
 * problem is reported when a name has several. Everything works on the text alone and keeps no
 * state between calls.
 */
#include "line/port_name.h"

#include "core/text.h"

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The scheme's length when the name begins with "scheme://" (letters, digits, "+-." after a
// first letter, as URLs have them), else 0.
size_t scheme_length(const std::string &name) {
  size_t i = 0;
  while (i < name.size() && (is_letter(name[i]) || (i > 0 && (is_digit(name[i]) || name[i] == '+' ||
                                                              name[i] == '-' || name[i] == '.')))) {
    ++i;
  }
  // At the end of the name compare sees fewer than three characters and simply differs, so
  // "socket" and "socket:/" both give 0.
  return i > 0 && name.compare(i, 3, "://") == 0 ? i : 0;
}

// A host name or IPv4 address: letters, digits, "-", "_" and ".".
bool plain_host(const std::string &host) {
  // An empty host passes here; parse_net_port reports it afterwards as no_host.
  for (char c : host) {
    if (!is_letter(c) && !is_digit(c) && c != '-' && c != '_' && c != '.') {
      return false;
    }
  }
  return true;
}

// Hex groups separated by ":" ("::" once at most, which the resolver checks further), an IPv4
// tail allowed; at least two colons.
bool ipv6_literal(const std::string &text) {
  int32_t colons = 0;
  for (char c : text) {
    if (c == ':') {
      ++colons;
    } else if (!is_hex(c) && c != '.') {
      return false;
    }
  }
  return colons >= 2;
}

NetAddressParse fail(NetAddressProblem problem, const std::string &part = std::string()) {
  return NetAddressParse{std::nullopt, problem, part};
}

} // namespace

bool is_com_name(const std::string &name) {
  const std::string upper = text_upper(name);
  // The length test comes first, so that upper[3] exists; "COM" fails on it, "COM0" and "COM01" on
  // the zero.
  return upper.size() > 3 && upper.compare(0, 3, "COM") == 0 && upper[3] != '0' &&
         upper.find_first_not_of("0123456789", 3) == std::string::npos;
}

bool looks_like_net_port(const std::string &name) { return scheme_length(name) > 0; }

NetAddressParse parse_net_port(const std::string &name) {
  const size_t length = scheme_length(name);
  if (length == 0) {
    return fail(NetAddressProblem::not_an_address);
  }
  NetAddress address{NetScheme::raw, "", 0};
  const std::string scheme = text_lower(name.substr(0, length));
  if (scheme == "rfc2217") {
    address.scheme = NetScheme::rfc2217;
  } else if (scheme != "socket") {
    return fail(NetAddressProblem::unknown_scheme, name.substr(0, length));
  }

  const std::string rest = name.substr(length + 3);
  size_t port_at;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    if (close == std::string::npos) {
      return fail(NetAddressProblem::ipv6_unclosed);
    }
    // For "[::1]:23" close is 4 and the host "::1". Empty brackets end as ipv6_invalid, not as
    // no_host, since they hold no colons.
    address.host = rest.substr(1, close - 1);
    if (!ipv6_literal(address.host)) {
      return fail(NetAddressProblem::ipv6_invalid, address.host);
    }
    if (close + 1 < rest.size() && rest[close + 1] != ':') {
      return fail(NetAddressProblem::ipv6_without_port);
    }
    port_at = close + 1;
  } else {
    port_at = rest.find(':');
    address.host = rest.substr(0, port_at);
    // Tested before the host's characters, so that "::1:23" is reported as lacking brackets rather
    // than as an invalid or empty host.
    if (port_at != std::string::npos && rest.find(':', port_at + 1) != std::string::npos) {
      return fail(NetAddressProblem::ipv6_without_brackets);
    }
    if (!plain_host(address.host)) {
      return fail(NetAddressProblem::invalid_host, address.host);
    }
  }
  if (address.host.empty()) {
    return fail(NetAddressProblem::no_host);
  }
  if (port_at == std::string::npos || port_at >= rest.size()) {
    return fail(NetAddressProblem::no_port);
  }

  size_t i = port_at + 1;
  int32_t port = 0;
  const size_t digits_at = i;
  // The bound on port ends the loop before the number can overflow: the largest value reached is
  // 65535 * 10 + 9 = 655359. Leading zeros do no harm, "0023" gives 23.
  while (i < rest.size() && is_digit(rest[i]) && port <= 65535) {
    port = port * 10 + (rest[i] - '0');
    ++i;
  }
  if (i == digits_at) {
    return fail(NetAddressProblem::no_port);
  }
  // Must precede the check for trailing text: "700001" leaves the loop at 70000 with a digit
  // unread, which would otherwise be reported as text after the port.
  if (port > 65535 || port == 0) {
    return fail(NetAddressProblem::port_out_of_range);
  }
  if (i < rest.size()) {
    return fail(NetAddressProblem::after_port, rest.substr(i));
  }
  address.port = static_cast<uint16_t>(port);
  return NetAddressParse{address, NetAddressProblem::none, {}};
}

std::string host_and_port(const NetAddress &a) {
  // Parsing lets a colon into a host only from within brackets, so a colon here means they must be
  // put back: "::1" and 23 give "[::1]:23".
  return (a.host.find(':') != std::string::npos ? "[" + a.host + "]" : a.host) + ":" +
         std::to_string(a.port);
}
