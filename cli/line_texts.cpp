#include "cli/line_texts.h"

#include <initializer_list>
#include <utility>

#include "cli/console.h"

namespace {

const char *const setting_names[line_setting_count] = {
    "die Baudrate",
    "die Datenbits",
    "die Parit\xE4t",
    "die Stoppbits",
    "die Flusskontrolle beim Senden",
    "die Flusskontrolle beim Empfang",
    "RTS",
    "das Leeren der Puffer",
};

const char *named(uint32_t value, std::initializer_list<std::pair<uint32_t, const char *>> names) {
  for (const auto &[v, name] : names) {
    if (v == value) {
      return name;
    }
  }
  return nullptr;
}

// A setting's value as RFC 2217 writes it, in the words of a message: "9600 Baud",
// "Parit\xE4t keine", ...; bare leaves out the setting's words ("9600", "keine"), for the value
// after "statt".
std::string value_text(LineSetting setting, uint32_t value, bool bare) {
  const char *prefix = "";
  const char *suffix = "";
  const char *name = nullptr;
  switch (setting) {
  case LineSetting::baud_rate:
    suffix = " Baud";
    break;
  case LineSetting::data_size:
    suffix = " Datenbits";
    break;
  case LineSetting::parity:
    prefix = "Parit\xE4t ";
    name = named(value, {{1, "keine"}, {2, "ungerade"}, {3, "gerade"}, {4, "Mark"}, {5, "Space"}});
    break;
  case LineSetting::stop_size:
    suffix = " Stoppbits";
    name = named(value, {{1, "1"}, {2, "2"}, {3, "1,5"}});
    break;
  case LineSetting::outbound_flow:
  case LineSetting::inbound_flow:
    prefix = setting == LineSetting::outbound_flow ? "Flusskontrolle beim Senden "
                                                   : "Flusskontrolle beim Empfang ";
    name = named(value, {{1, "keine"},
                         {2, "XON/XOFF"},
                         {3, "RTS/CTS"},
                         {14, "keine"},
                         {15, "XON/XOFF"},
                         {16, "RTS/CTS"},
                         {17, "DCD"},
                         {18, "DTR"},
                         {19, "DSR"}});
    break;
  case LineSetting::rts:
    prefix = "RTS ";
    name = named(value, {{11, "an"}, {12, "aus"}});
    break;
  case LineSetting::purge:
    prefix = "geleert: ";
    name = named(value, {{1, "Empfangspuffer"}, {2, "Sendepuffer"}, {3, "beide Puffer"}});
    break;
  }
  const bool plain_number = setting == LineSetting::baud_rate || setting == LineSetting::data_size;
  const std::string text = name ? name : (plain_number ? "" : "Wert ") + std::to_string(value);
  return bare ? text : prefix + text + suffix;
}

std::string within(int32_t timeout_ms) {
  return " innerhalb von " + std::to_string(timeout_ms) + " ms";
}

std::string quoted_if_any(const std::string &text) {
  return text.empty() ? std::string() : " (\"" + text + "\")";
}

// The failures of reaching a device server and setting up its connection.
std::string server_failure_text(const LineFailure &f) {
  switch (f.kind) {
  case LineFailureKind::no_network:
    return "das System startet keine Netzverbindungen";
  case LineFailureKind::bad_address:
    return net_address_problem_text(f.address_problem, f.address_part);
  case LineFailureKind::no_such_host:
    return "Rechnername " + f.peer + " nicht gefunden";
  case LineFailureKind::lookup_timed_out:
    return "Rechnername " + f.peer + within(f.timeout_ms) + " nicht aufgel\xF6st";
  case LineFailureKind::connection_refused:
    return "Verbindung zu " + f.peer + " abgewiesen (dort wartet kein Server)";
  case LineFailureKind::connect_timed_out:
    return "keine Verbindung zu " + f.peer + within(f.timeout_ms);
  case LineFailureKind::connect_failed:
    return "keine Verbindung zu " + f.peer + ": " +
           network_failure_reason(f.system_code, f.system_reason);
  case LineFailureKind::server_busy:
    return "der Server meldet \"" + f.server_text + "\"";
  case LineFailureKind::closed_before_exchange:
    return "der Server hat die Verbindung vor dem Austausch geschlossen" +
           quoted_if_any(f.server_text);
  case LineFailureKind::binary_refused:
    return "der Server lehnt Telnet BINARY ab; die Daten k\xE4men nicht unver\xE4ndert an";
  case LineFailureKind::com_port_refused:
    return "der Server lehnt COM-PORT-OPTION ab (kein RFC 2217); die Leitung l\xE4sst sich "
           "nicht einstellen (socket:// nimmt die Einstellung des Servers)";
  case LineFailureKind::no_negotiation:
    return "der Server beantwortet die Telnet-Verhandlung nicht" + within(f.timeout_ms) +
           "; ist es ein socket://-Port?";
  case LineFailureKind::telnet_on_raw_port:
    return "der Server spricht Telnet; f\xFCr ihn ist rfc2217:// zu nehmen, nicht socket://";
  case LineFailureKind::not_telnet_server:
    return "der Server spricht kein Telnet (RFC 2217); ist es ein socket://-Port?";
  case LineFailureKind::setting_different:
    return "der Server meldet " + value_text(f.setting, f.got, false) + " statt " +
           value_text(f.setting, f.asked, true);
  case LineFailureKind::setting_unconfirmed:
    return std::string("der Server hat ") + setting_names[static_cast<size_t>(f.setting)] +
           " nicht best\xE4tigt (" + value_text(f.setting, f.asked, false) + ")" +
           within(f.timeout_ms);
  case LineFailureKind::none:
  case LineFailureKind::port_busy:
  case LineFailureKind::port_refused:
  case LineFailureKind::no_descriptor:
  case LineFailureKind::line_down:
  case LineFailureKind::server_closed:
  case LineFailureKind::connection_broken:
  case LineFailureKind::server_takes_nothing:
  case LineFailureKind::subnegotiation_too_long:
  case LineFailureKind::not_telnet:
    break;
  }
  return std::string();
}

} // namespace

std::string line_failure_text(const LineFailure &f) {
  switch (f.kind) {
  case LineFailureKind::none:
  case LineFailureKind::line_down:
    return std::string();
  case LineFailureKind::port_busy:
  case LineFailureKind::port_refused:
    return port_failure_reason(f);
  case LineFailureKind::server_closed:
    return "der Server hat die Verbindung geschlossen";
  case LineFailureKind::connection_broken:
    return "die Verbindung zum Server ist gest\xF6rt";
  case LineFailureKind::server_takes_nothing:
    return "der Server nimmt keine Daten an";
  case LineFailureKind::subnegotiation_too_long:
    return "der Server sendet eine Telnet-Unterverhandlung von mehr als " +
           std::to_string(f.limit) + " Bytes";
  case LineFailureKind::not_telnet:
    return "der Server sendet kein g\xFCltiges Telnet";
  case LineFailureKind::no_descriptor:
    // A local port names no peer: the port's own line says which.
    return (f.peer.empty() ? std::string() : "keine Verbindung zu " + f.peer + ": ") +
           "das Programm hat so viele Dateien offen, wie das System erlaubt" +
           (f.limit > 0 ? " (" + std::to_string(f.limit) + ", ulimit -n)" : std::string());
  case LineFailureKind::no_network:
  case LineFailureKind::bad_address:
  case LineFailureKind::no_such_host:
  case LineFailureKind::lookup_timed_out:
  case LineFailureKind::connection_refused:
  case LineFailureKind::connect_timed_out:
  case LineFailureKind::connect_failed:
  case LineFailureKind::server_busy:
  case LineFailureKind::closed_before_exchange:
  case LineFailureKind::binary_refused:
  case LineFailureKind::com_port_refused:
  case LineFailureKind::no_negotiation:
  case LineFailureKind::not_telnet_server:
  case LineFailureKind::telnet_on_raw_port:
  case LineFailureKind::setting_different:
  case LineFailureKind::setting_unconfirmed:
    break;
  }
  return server_failure_text(f);
}

std::string net_address_problem_text(NetAddressProblem problem, const std::string &part) {
  switch (problem) {
  case NetAddressProblem::none:
    return std::string();
  case NetAddressProblem::not_an_address:
    return "keine Netzwerkadresse (rfc2217://RECHNER:PORT oder socket://RECHNER:PORT)";
  case NetAddressProblem::unknown_scheme:
    return "unbekanntes Schema \"" + part + "\" (bekannt: rfc2217, socket)";
  case NetAddressProblem::ipv6_unclosed:
    return "IPv6-Adresse ohne schlie\xDF"
           "ende Klammer";
  case NetAddressProblem::ipv6_invalid:
    return "ung\xFCltige IPv6-Adresse \"" + part + "\"";
  case NetAddressProblem::ipv6_without_port:
    return "nach der IPv6-Adresse muss \":PORT\" folgen";
  case NetAddressProblem::ipv6_without_brackets:
    return "eine IPv6-Adresse geh\xF6rt in eckige Klammern: [ADRESSE]:PORT";
  case NetAddressProblem::invalid_host:
    return "ung\xFCltiger Rechnername \"" + part + "\"";
  case NetAddressProblem::no_host:
    return "kein Rechnername vor der Portnummer";
  case NetAddressProblem::no_port:
    return "keine Portnummer (RECHNER:PORT)";
  case NetAddressProblem::port_out_of_range:
    return "Portnummer au\xDF"
           "erhalb von 1 bis 65535";
  case NetAddressProblem::after_port:
    return "Zeichen nach der Portnummer: \"" + part + "\"";
  }
  return std::string();
}

std::string trace_note_text(TraceNote note, uint32_t value) {
  switch (note) {
  case TraceNote::none:
    return std::string();
  case TraceNote::early_bytes_dropped:
    return std::to_string(value) + " Bytes vor dem Austausch verworfen";
  case TraceNote::line_errors_reported: {
    static constexpr struct {
      uint8_t bit;
      const char *name;
    } names[] = {{line_errors::overrun, "\xDC"
                                        "berlauf"},
                 {line_errors::parity, "Parit\xE4tsfehler"},
                 {line_errors::framing, "Rahmenfehler"},
                 {line_errors::break_, "Break"}};
    std::string text = "der Server meldet auf der Leitung:";
    for (const auto &n : names) {
      if ((value & n.bit) != 0) {
        text += std::string(" ") + n.name;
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
