// The line's facts in the operator's words: each failure a device server or an address can show,
// with the German the command line prints for it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "cli/line_texts.h"
#include "cli/port_texts.h"

namespace {

// Builds a failure about one line setting. The time limit is set for both kinds, but only the text
// for an unconfirmed setting shows it.
LineFailure setting(LineFailureKind kind, LineSetting which, uint32_t asked, uint32_t got) {
  LineFailure f{};
  f.kind = kind;
  f.setting = which;
  f.asked = asked;
  f.got = got;
  f.timeout_ms = 3000;
  return f;
}

TEST(LineTexts, ASettingTheServerReportsOtherwiseNamesBothValues) {
  using S = LineSetting;
  struct Case {
    LineSetting setting;
    uint32_t asked, got;
    const char *text;
  };
  // Baud rate and data size stand for themselves; the other numbers are RFC 2217 codes. Each flow
  // direction has codes of its own, so "keine" is 1 when sending but 14 when receiving. A code
  // without a word, such as parity 9, is shown as "Wert 9".
  const Case cases[] = {
      {S::baud_rate, 9600, 19200, "der Server meldet 19200 Baud statt 9600"},
      {S::data_size, 8, 7, "der Server meldet 7 Datenbits statt 8"},
      {S::parity, 1, 3, "der Server meldet Parit\xE4t gerade statt keine"},
      {S::stop_size, 1, 2, "der Server meldet 2 Stoppbits statt 1"},
      {S::outbound_flow, 1, 3, "der Server meldet Flusskontrolle beim Senden RTS/CTS statt keine"},
      {S::inbound_flow, 14, 15,
       "der Server meldet Flusskontrolle beim Empfang XON/XOFF statt keine"},
      {S::rts, 12, 11, "der Server meldet RTS an statt aus"},
      {S::purge, 3, 1, "der Server meldet geleert: Empfangspuffer statt beide Puffer"},
      {S::parity, 1, 9, "der Server meldet Parit\xE4t Wert 9 statt keine"},
  };
  for (const Case &c : cases) {
    // The sentence puts the reported value before the requested one: asked 9600 and got 19200
    // reads "19200 Baud statt 9600". Swapped arguments would therefore show up.
    EXPECT_EQ(
        line_failure_text(setting(LineFailureKind::setting_different, c.setting, c.asked, c.got)),
        c.text);
  }
  // Without an answer there is no reported value, so the 0 for got must not appear in the text;
  // the requested rate and the time limit do.
  EXPECT_EQ(line_failure_text(setting(LineFailureKind::setting_unconfirmed, S::baud_rate, 9600, 0)),
            "der Server hat die Baudrate nicht best\xE4tigt (9600 Baud) innerhalb von 3000 ms");
}

TEST(LineTexts, TheServersOwnWordsAreQuoted) {
  LineFailure busy{};
  busy.kind = LineFailureKind::server_busy;
  busy.server_text = "Port already in use";
  EXPECT_EQ(line_failure_text(busy), "der Server meldet \"Port already in use\"");
  LineFailure closed{};
  closed.kind = LineFailureKind::closed_before_exchange;
  // An empty server_text leaves out the brackets and the quotation marks altogether. The same
  // failure is then given a text to show that only this part changes.
  EXPECT_EQ(line_failure_text(closed),
            "der Server hat die Verbindung vor dem Austausch geschlossen");
  closed.server_text = "bye";
  EXPECT_EQ(line_failure_text(closed),
            "der Server hat die Verbindung vor dem Austausch geschlossen (\"bye\")");
  LineFailure refused{};
  refused.kind = LineFailureKind::connection_refused;
  // The peer is printed as it stands in the failure, with the brackets of the IPv6 address and the
  // port.
  refused.peer = "[::1]:2000";
  EXPECT_EQ(line_failure_text(refused),
            "Verbindung zu [::1]:2000 abgewiesen (dort wartet kein Server)");
  EXPECT_EQ(line_failure_text(LineFailure{}), "") << "a failure without facts has no words";
  LineFailure silent{};
  silent.kind = LineFailureKind::no_negotiation;
  // A limit other than the 3000 ms used elsewhere shows that the number is taken from the failure
  // and isn't part of the sentence.
  silent.timeout_ms = 500;
  EXPECT_EQ(line_failure_text(silent), "der Server beantwortet die Telnet-Verhandlung nicht "
                                       "innerhalb von 500 ms; ist es ein socket://-Port?");
}

TEST(LineTexts, AServerNotReachedSaysWhetherItsNameOrItsConnectFailed) {
  struct Case {
    LineFailureKind kind;
    const char *peer;
    const char *text;
  };
  // The failed lookups carry the host name alone, the failed connect carries host and port. All
  // three get a time limit, but the text for an unknown host doesn't mention it.
  const Case cases[] = {
      {LineFailureKind::no_such_host, "zaft-gw", "Rechnername zaft-gw nicht gefunden"},
      {LineFailureKind::lookup_timed_out, "zaft-gw",
       "Rechnername zaft-gw innerhalb von 3000 ms nicht aufgel\xF6st"},
      {LineFailureKind::connect_timed_out, "zaft-gw:2000",
       "keine Verbindung zu zaft-gw:2000 innerhalb von 3000 ms"},
  };
  for (const Case &c : cases) {
    LineFailure f{};
    f.kind = c.kind;
    f.peer = c.peer;
    f.timeout_ms = 3000;
    EXPECT_EQ(line_failure_text(f), c.text);
  }
}

// A port that gets no descriptor: the limit, where the system has one, and the way to raise it.
TEST(LineTexts, APortWithoutADescriptorNamesTheLimit) {
  LineFailure f{};
  f.kind = LineFailureKind::no_descriptor;
  f.peer = "zaft-gw:2000";
  f.limit = 1024;
  EXPECT_EQ(line_failure_text(f), "keine Verbindung zu zaft-gw:2000: das Programm hat so viele "
                                  "Dateien offen, wie das System erlaubt (1024, ulimit -n)");
  // Both optional parts go at once: an empty peer drops "keine Verbindung zu ...:", and a limit of
  // 0 drops the brackets with the number and the ulimit hint.
  f.peer.clear();
  f.limit = 0;
  EXPECT_EQ(line_failure_text(f),
            "das Programm hat so viele Dateien offen, wie das System erlaubt");
}

// A device that refuses the user natively: the group to join where that would let them in, else
// the group that may not either; on Windows the system's words, which know no groups.
TEST(LineTexts, APortWithoutPermissionNamesTheDevicesGroup) {
  const struct {
    const char *group;
    bool may_read_write;
    const char *text;
  } cases[] = {
      {"dialout", true, "keine Berechtigung (geh\xF6rt der Benutzer zur Gruppe dialout?)"},
      {"uucp", true, "keine Berechtigung (geh\xF6rt der Benutzer zur Gruppe uucp?)"},
      {"root", false,
       "keine Berechtigung (die Gruppe root des Ger\xE4ts darf es nicht \xF6"
       "ffnen)"},
      {"dialout", false,
       "keine Berechtigung (die Gruppe dialout des Ger\xE4ts darf es nicht \xF6"
       "ffnen)"},
      {"", false, "keine Berechtigung"},
  };
  for (const auto &c : cases) {
    // permission_text gets the group as a string and asks nothing of the system, so these cases
    // run on Windows too.
    EXPECT_EQ(permission_text(c.group, c.may_read_write), c.text) << c.group;
  }
  // /dev/ttyS0 as root:root 0600, and a device that could not be looked at.
  LineFailure f{};
  f.kind = LineFailureKind::port_refused;
  f.system_code = EACCES;
  f.system_reason = "Permission denied";
  // The 0 is a group id, not a name. The expectation below holds where the system calls group 0
  // root.
  f.group = DeviceGroup{true, 0, false};
#ifdef _WIN32
  // On Windows the system's reason comes back unchanged, even though a group is set.
  EXPECT_EQ(line_failure_text(f), "Permission denied");
#else
  EXPECT_EQ(line_failure_text(f), permission_text("root", false));
  // A default DeviceGroup stands for a device whose group isn't known, so the text names none,
  // just as for an empty group name above.
  f.group = DeviceGroup{};
  EXPECT_EQ(line_failure_text(f), "keine Berechtigung");
#endif
}

TEST(LineTexts, EveryAddressProblemHasItsReason) {
  using P = NetAddressProblem;
  struct Case {
    NetAddressProblem problem;
    const char *part;
    const char *text;
  };
  // The part is the piece of the address that the message quotes; it is empty where the wording
  // quotes nothing. Literals are split after \xDF because the e that follows is a hex digit and
  // would be read into the escape.
  const Case cases[] = {
      {P::no_port, "", "keine Portnummer (RECHNER:PORT)"},
      {P::port_out_of_range, "",
       "Portnummer au\xDF"
       "erhalb von 1 bis 65535"},
      {P::unknown_scheme, "telnet", "unbekanntes Schema \"telnet\" (bekannt: rfc2217, socket)"},
      {P::after_port, "/", "Zeichen nach der Portnummer: \"/\""},
      {P::no_host, "", "kein Rechnername vor der Portnummer"},
      {P::ipv6_invalid, "host", "ung\xFCltige IPv6-Adresse \"host\""},
      {P::ipv6_unclosed, "",
       "IPv6-Adresse ohne schlie\xDF"
       "ende Klammer"},
      {P::ipv6_without_port, "", "nach der IPv6-Adresse muss \":PORT\" folgen"},
      {P::ipv6_without_brackets, "",
       "eine IPv6-Adresse geh\xF6rt in eckige Klammern: [ADRESSE]:PORT"},
      {P::invalid_host, "user@host", "ung\xFCltiger Rechnername \"user@host\""},
      {P::not_an_address, "",
       "keine Netzwerkadresse (rfc2217://RECHNER:PORT oder socket://RECHNER:PORT)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(net_address_problem_text(c.problem, c.part), c.text);
  }
}

TEST(LineTexts, TraceNotesInWords) {
  // The number's meaning depends on the note: here it is a count of bytes, in the next check a set
  // of error bits.
  EXPECT_EQ(trace_note_text(TraceNote::early_bytes_dropped, 3),
            "3 Bytes vor dem Austausch verworfen");
  // Several errors share one number, one bit each. The words follow an order of their own: overrun
  // comes before framing in the text, although the call names framing first.
  EXPECT_EQ(
      trace_note_text(TraceNote::line_errors_reported, line_errors::framing | line_errors::overrun),
      "der Server meldet auf der Leitung: \xDC"
      "berlauf Rahmenfehler");
}

// Each port of the system's list as ports prints it, what the system says of it behind the name.
TEST(LineTexts, APortOfTheListWithWhatTheSystemSaysOfIt) {
  using K = SerialPortDetailKind;
  // Each entry holds the name, the kind of detail and the detail. The kind picks the form: an
  // arrow for a link's target, brackets for a driver's device, and the bare name for none.
  const struct {
    SerialPortEntry entry;
    const char *text;
  } cases[] = {
      {{"/dev/ttyS0", K::none, ""}, "/dev/ttyS0"},
      {{"/dev/serial/by-id/usb-FTDI_A-if00-port0", K::link_target, "../../ttyUSB0"},
       "/dev/serial/by-id/usb-FTDI_A-if00-port0 -> ../../ttyUSB0"},
      {{"COM3", K::driver_device, "\\Device\\Serial2"}, "COM3 (\\Device\\Serial2)"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(serial_port_text(c.entry), c.text);
  }
}

} // namespace
