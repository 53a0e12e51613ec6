#include "cli/line_texts.h"

#include <initializer_list>
#include <utility>

#include "cli/console.h"
#include "cli/texts.h"

namespace {

constexpr Text setting_names[line_setting_count] = {
    Text::setting_baud_rate, Text::setting_data_size,     Text::setting_parity,
    Text::setting_stop_size, Text::setting_outbound_flow, Text::setting_inbound_flow,
    Text::setting_rts,       Text::setting_purge,
};

// How each setting's value reads in a message: "9600 Baud", "Parit\xE4t keine", ...
constexpr Text setting_values[line_setting_count] = {
    Text::value_baud_rate,     Text::value_data_size,    Text::value_parity, Text::value_stop_size,
    Text::value_outbound_flow, Text::value_inbound_flow, Text::value_rts,    Text::value_purge,
};

const char *named(uint32_t value, std::initializer_list<std::pair<uint32_t, Text>> names) {
  for (const auto &[v, name] : names) {
    if (v == value) {
      return text_of(name);
    }
  }
  return nullptr;
}

// A setting's value as RFC 2217 writes it, in the words of a message: "9600 Baud",
// "Parit\xE4t keine", ...; bare leaves out the setting's words ("9600", "keine"), for the value
// after "statt".
std::string value_text(LineSetting setting, uint32_t value, bool bare) {
  const char *name = nullptr;
  switch (setting) {
  case LineSetting::baud_rate:
  case LineSetting::data_size:
    break;
  case LineSetting::parity:
    name = named(value, {{1, Text::parity_none},
                         {2, Text::parity_odd},
                         {3, Text::parity_even},
                         {4, Text::parity_mark},
                         {5, Text::parity_space}});
    break;
  case LineSetting::stop_size:
    name = named(value, {{1, Text::stop_one}, {2, Text::stop_two}, {3, Text::stop_one_and_a_half}});
    break;
  case LineSetting::outbound_flow:
  case LineSetting::inbound_flow:
    name = named(value, {{1, Text::flow_none},
                         {2, Text::flow_xon_xoff},
                         {3, Text::flow_rts_cts},
                         {14, Text::flow_none},
                         {15, Text::flow_xon_xoff},
                         {16, Text::flow_rts_cts},
                         {17, Text::flow_dcd},
                         {18, Text::flow_dtr},
                         {19, Text::flow_dsr}});
    break;
  case LineSetting::rts:
    name = named(value, {{11, Text::rts_on}, {12, Text::rts_off}});
    break;
  case LineSetting::purge:
    name =
        named(value, {{1, Text::purge_receive}, {2, Text::purge_transmit}, {3, Text::purge_both}});
    break;
  }
  const bool plain_number = setting == LineSetting::baud_rate || setting == LineSetting::data_size;
  std::string text;
  if (name != nullptr) {
    text = name;
  } else if (plain_number) {
    append_decimal(text, value);
  } else {
    text = say(Text::value_other, {value});
  }
  return bare ? text : say(setting_values[static_cast<size_t>(setting)], {text});
}

// Adds the server's own words in brackets, or nothing at all, so that no empty pair of quotes ends
// up in the message.
std::string quoted_if_any(const std::string &text) {
  return text.empty() ? std::string() : " (\"" + text + "\")";
}

} // namespace

std::string line_failure_text(const LineFailure &f) {
  std::string why; // %5: more words where the failure has them
  Text id = Text::no_network;
  switch (f.kind) {
  case LineFailureKind::none:
  case LineFailureKind::line_down:
    return std::string();
  case LineFailureKind::port_busy:
  case LineFailureKind::port_refused:
    return port_failure_reason(f);
  case LineFailureKind::bad_address:
    return net_address_problem_text(f.address_problem, f.address_part);
  case LineFailureKind::setting_different:
    return say(Text::setting_different,
               {value_text(f.setting, f.got, false), value_text(f.setting, f.asked, true)});
  case LineFailureKind::setting_unconfirmed:
    return say(Text::setting_unconfirmed, {text_of(setting_names[static_cast<size_t>(f.setting)]),
                                           value_text(f.setting, f.asked, false), f.timeout_ms});
  case LineFailureKind::no_descriptor:
    // A local port names no peer: the port's own line says which.
    return (f.peer.empty() ? std::string() : say(Text::no_descriptor_to, {f.peer})) +
           text_of(Text::no_descriptor) +
           (f.limit > 0 ? " (" + std::to_string(f.limit) + ", ulimit -n)" : std::string());
  case LineFailureKind::connect_failed:
    id = Text::connect_failed;
    why = network_failure_reason(f.system_code, f.system_reason);
    break;
  case LineFailureKind::closed_before_exchange:
    id = Text::closed_before_exchange;
    why = quoted_if_any(f.server_text);
    break;
  case LineFailureKind::no_network:
    id = Text::no_network;
    break;
  case LineFailureKind::no_such_host:
    id = Text::no_such_host;
    break;
  case LineFailureKind::lookup_timed_out:
    id = Text::lookup_timed_out;
    break;
  case LineFailureKind::connection_refused:
    id = Text::connection_refused;
    break;
  case LineFailureKind::connect_timed_out:
    id = Text::connect_timed_out;
    break;
  case LineFailureKind::server_busy:
    id = Text::server_busy;
    break;
  case LineFailureKind::binary_refused:
    id = Text::binary_refused;
    break;
  case LineFailureKind::com_port_refused:
    id = Text::com_port_refused;
    break;
  case LineFailureKind::no_negotiation:
    id = Text::no_negotiation;
    break;
  case LineFailureKind::telnet_on_raw_port:
    id = Text::telnet_on_raw_port;
    break;
  case LineFailureKind::not_telnet_server:
    id = Text::not_telnet_server;
    break;
  case LineFailureKind::server_closed:
    id = Text::server_closed;
    break;
  case LineFailureKind::connection_broken:
    id = Text::connection_broken;
    break;
  case LineFailureKind::server_takes_nothing:
    id = Text::server_takes_nothing;
    break;
  case LineFailureKind::subnegotiation_too_long:
    id = Text::subnegotiation_too_long;
    break;
  case LineFailureKind::not_telnet:
    id = Text::not_telnet;
    break;
  }
  return say(id, {f.peer, f.timeout_ms, f.server_text, f.limit, why});
}

std::string net_address_problem_text(NetAddressProblem problem, const std::string &part) {
  Text id = Text::not_an_address;
  switch (problem) {
  case NetAddressProblem::none:
    return std::string();
  case NetAddressProblem::not_an_address:
    id = Text::not_an_address;
    break;
  case NetAddressProblem::unknown_scheme:
    id = Text::unknown_scheme;
    break;
  case NetAddressProblem::ipv6_unclosed:
    id = Text::ipv6_unclosed;
    break;
  case NetAddressProblem::ipv6_invalid:
    id = Text::ipv6_invalid;
    break;
  case NetAddressProblem::ipv6_without_port:
    id = Text::ipv6_without_port;
    break;
  case NetAddressProblem::ipv6_without_brackets:
    id = Text::ipv6_without_brackets;
    break;
  case NetAddressProblem::invalid_host:
    id = Text::invalid_host;
    break;
  case NetAddressProblem::no_host:
    id = Text::no_host;
    break;
  case NetAddressProblem::no_port:
    id = Text::no_port;
    break;
  case NetAddressProblem::port_out_of_range:
    id = Text::port_out_of_range;
    break;
  case NetAddressProblem::after_port:
    id = Text::after_port;
    break;
  }
  return say(id, {part});
}

std::string trace_note_text(TraceNote note, uint32_t value) {
  switch (note) {
  case TraceNote::none:
    return std::string();
  case TraceNote::early_bytes_dropped:
    return say(Text::early_bytes_dropped, {value});
  case TraceNote::line_errors_reported: {
    static constexpr struct {
      uint8_t bit;
      Text name;
    } names[] = {{line_errors::overrun, Text::overrun},
                 {line_errors::parity, Text::parity_error},
                 {line_errors::framing, Text::framing_error},
                 {line_errors::break_, Text::break_condition}};
    std::string text = text_of(Text::line_errors_reported);
    for (const auto &n : names) {
      if ((value & n.bit) != 0) {
        text += std::string(" ") + text_of(n.name);
      }
    }
    return text;
  }
  }
  return std::string();
}

std::string serial_port_text(const SerialPortEntry &entry) {
  switch (entry.kind) {
  case SerialPortDetailKind::none:
    return entry.name;
  case SerialPortDetailKind::link_target:
    return entry.name + " -> " + entry.detail;
  case SerialPortDetailKind::driver_device:
    return entry.name + " (" + entry.detail + ")";
  }
  return entry.name;
}
