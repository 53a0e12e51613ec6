// zaft1-cli: the two jobs of the window, and a look at a pattern file, from scripts and test
// rigs. Programs set-ups into ZAFT-1 devices, reads them back, compares a device with a file,
// shows what a file would send, and lists the serial ports.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/console.h"
#include "core/form.h"
#include "core/record.h"
#include "core/text.h"
#include "device/frames.h"
#include "device/serial.h"
#include "device/transfer.h"
#include "files/pattern_file.h"
#include "files/settings.h"
#include "zaft_version.h"

namespace {

namespace exit_code {
// The values are ordered as well as named: run_program takes the largest code among its devices as
// the run's, so a device that refused (1) beside a port that would not open (3) ends the run with
// 3. Renumbering changes which failure wins, and scripts that test the codes too.
constexpr int done = 0;
constexpr int refused = 1;
constexpr int no_answer = 2;
constexpr int port = 3;
constexpr int file = 4;
constexpr int usage = 64;
} // namespace exit_code

// The text must end in a newline, because run cuts it into lines at each '\n' and relies on
// finding one after the last line. Literals are broken where a letter from a to f follows a hex
// escape, which would otherwise take that letter in as a further digit.
const char *const help_text =
    "zaft1-cli " ZAFT_VERSION_TEXT " \x96 ZAFT-1 programmieren, auslesen, pr\xFC"
    "fen\n"
    "\n"
    "Aufruf:\n"
    "  zaft1-cli program DATEI.bmu [--port P]...   Bitmuster-Datei in das Ger\xE4t laden;\n"
    "                                              mehrere --port laden mehrere Ger\xE4te\n"
    "                                              gleichzeitig\n"
    "  zaft1-cli read [--port P] [-o DATEI.bmu]    Einstellungen des Ger\xE4ts auslesen und als\n"
    "                                              Bitmuster-Datei speichern oder ausgeben\n"
    "  zaft1-cli verify DATEI.bmu [--port P]       Ger\xE4t auslesen und Feld f\xFCr Feld mit der\n"
    "                                              Datei vergleichen\n"
    "  zaft1-cli show DATEI.bmu                    Einstellungen, Pr\xFC"
    "fsumme und Sendedaten\n"
    "                                              der Datei zeigen\n"
    "  zaft1-cli ports                             vorhandene serielle Schnittstellen\n"
    "\n"
    "Optionen:\n"
    "  --port P     COM1, COM2, ... oder der Pfad eines Ger\xE4ts (Linux: COMn ist\n"
    "               /dev/ttyS(n-1)); ohne --port die Schnittstelle aus zaft1.ini neben\n"
    "               dem Programm, sonst COM1\n"
    "  -o DATEI     (read) in diese Datei speichern statt ausgeben\n"
    "  --json       Ergebnis als JSON (program, read, verify, show)\n"
    "  --trace      jedes gesendete und empfangene Byte mit Zeit (ms) auf stderr,\n"
    "               nach dem Ende jedes Austauschs\n"
    "  --help       diese Hilfe\n"
    "  --version    Versionsnummer\n"
    "\n"
    "Dateinamen ohne die Endung .bmu bekommen sie angeh\xE4ngt, wie im Fenster.\n"
    "\n"
    "Exit-Codes:\n"
    "  0   erledigt\n"
    "  1   das Ger\xE4t hat abgelehnt oder weicht ab (Pr\xFC"
    "fsumme falsch, verify: Unterschied)\n"
    "  2   keine Antwort oder unvollst\xE4ndige/fehlerhafte Antwort (auch: keine\n"
    "      Fertigmeldung rechtzeitig, Leitung ausgefallen)\n"
    "  3   Schnittstelle l\xE4sst sich nicht \xF6"
    "ffnen oder ist belegt\n"
    "  4   Datei nicht lesbar oder schreibbar, keine Bitmuster-Datei, oder ein Bitmuster,\n"
    "      das sich nicht senden l\xE4sst\n"
    "  64  falscher Aufruf\n";

// What parse collected, before any check of whether the parts suit each other; run and the
// commands do that. An empty command means none was given, empty ports mean the port from the
// settings, and an empty output means standard output.
struct Options {
  std::string command;
  std::vector<std::string> arguments;
  std::vector<std::string> ports;
  std::string output;
  bool json = false;
  bool trace = false;
  bool help = false;
  bool version = false;
};

// One row ties a control to its German label and its JSON name. The names are put between quotes
// without escaping, so they must stay plain ASCII without quotes or backslashes.
struct Field {
  ControlId id;
  const char *label;
  const char *name; // in JSON
};

// In the order of the window.
constexpr Field fields[] = {
    {control::start_condition_ch1, "Startbedingung Kanal 1", "start_condition_ch1"},
    {control::start_condition_ch2, "Startbedingung Kanal 2", "start_condition_ch2"},
    {control::start_condition_duration, "Startbedingung Dauer", "start_condition_duration"},
    {control::delay_ch1, "Verz\xF6gerung Kanal 1", "delay_ch1"},
    {control::delay_ch2, "Verz\xF6gerung Kanal 2", "delay_ch2"},
    {control::zero_duration_ch1, "Dauer '0' Kanal 1", "zero_duration_ch1"},
    {control::one_duration_ch1, "Dauer '1' Kanal 1", "one_duration_ch1"},
    {control::zero_duration_ch2, "Dauer '0' Kanal 2", "zero_duration_ch2"},
    {control::one_duration_ch2, "Dauer '1' Kanal 2", "one_duration_ch2"},
    {control::run_count, "Durchl\xE4ufe (0=endlos)", "run_count"},
    {control::pattern_ch1, "Bitmuster Kanal 1", "pattern_ch1"},
    {control::pattern_ch2, "Bitmuster Kanal 2", "pattern_ch2"},
};

// JSON as ASCII: every other character as its \u escape, so no reader has to guess an encoding.
std::string json_string(const std::string &text) {
  static const char hex_digits[] = "0123456789abcdef";
  std::string out = "\"";
  // The loop variable is unsigned so that bytes from 0x80 up reach the conversion as 128 to 255
  // and not as negative numbers.
  for (unsigned char c : text) {
    const char32_t u = cp1252_to_unicode(c);
    // These two would end the string or start an escape, so they get a backslash and are otherwise
    // kept.
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      // Control characters, 0x7F and everything beyond ASCII land here. Four digits are enough
      // because Windows-1252 has no character above U+FFFF: the byte 0x80, the euro sign, is
      // U+20AC, and the shifts 12, 8, 4 and 0 pick out 2, 0, a and c.
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) {
        out += hex_digits[(u >> shift) & 0xF];
      }
    }
  }
  return out + "\"";
}

// Writes two upper-case digits a byte with the separator only between bytes. The listing and the
// trace pass a blank, the JSON frame an empty text for one unbroken string.
std::string hex_bytes(const uint8_t *bytes, int32_t count, const char *separator) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) {
      out += separator;
    }
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Writes the fields in the order of the table, for read and for show alike.
std::string fields_json(const ParameterForm &form) {
  std::string out = "{";
  for (const Field &f : fields) {
    // The text starts as the opening brace alone, so a size above 1 means that a member already
    // stands there and a comma is due.
    out += std::string(out.size() > 1 ? ", " : "") + "\"" + f.name + "\": ";
    const std::string text = get_field_text(form, f.id);
    // A value goes out bare only if converting it to an integer and back gives the same text,
    // which rules out an empty field and leading zeros, neither of which JSON accepts as a number.
    // Patterns stay strings: "0110" would lose its first digit, and "110" would read as a
    // quantity.
    const bool numeric = f.id != control::pattern_ch1 && f.id != control::pattern_ch2 &&
                         !text.empty() && text == int_to_text(text_to_int(text));
    out += numeric ? text : json_string(text);
  }
  return out + "}";
}

// A file name or port as given, shown in a message.
std::string shown(const std::string &argument) { return argument_text(argument); }

// Messages start with what they are about: the file or the port.
void fail(const std::string &text) { print_error_line("zaft1-cli: " + text); }

// Returns the exit code along with printing, so a caller can report and leave in one return
// statement.
int usage_error(const std::string &text) {
  fail(text);
  print_error_line("Aufruf: zaft1-cli program|read|verify|show|ports ...  (zaft1-cli --help)");
  return exit_code::usage;
}

// Set when --trace was given: the run's start, from which every trace counts its times.
bool tracing = false;
// Both this and the flag above are set in run before a command begins and are only read
// afterwards, so the threads of run_program can share them without a lock.
LinkClock::time_point trace_start;

// The trace of one exchange: recorded beside it, printed once it has ended, so that no output,
// however slow, comes between the bytes of a frame.
std::unique_ptr<LinkTraceLog> begin_trace() {
  // Null stands for "no trace" all the way through: the exchange is handed the null pointer, and
  // end_trace returns at once on it.
  if (!tracing) {
    return nullptr;
  }
  auto log = std::make_unique<LinkTraceLog>();
  // Every log counts from the same start, so the times of several devices can be compared with one
  // another.
  log->start = trace_start;
  return log;
}

// Prints the exchange's trace on standard error: time, direction, bytes in hex; each line names
// the port when several devices run side by side.
void end_trace(const std::unique_ptr<LinkTraceLog> &log, const std::string &port, bool name_port) {
  if (log == nullptr) {
    return;
  }
  const std::string port_head = name_port ? shown(port) + " " : "";
  std::string lines;
  for (int32_t i = 0; i < log->entry_count; ++i) {
    const LinkTraceEntry &e = log->entries[static_cast<size_t>(i)];
    char time[32];
    // The time takes ten places, so 12.3 is preceded by six blanks, and the usual head is 17
    // characters long. snprintf bounds the write to the buffer, so an extremely large time would
    // be cut and not overrun it.
    std::snprintf(time, sizeof time, "%10.1f ms %s ", e.milliseconds,
                  e.direction == TraceDirection::written ? ">>" : "<<");
    const std::string head = port_head + time;
    // Long entries are split into rows of 32 bytes: 40 bytes give 32 and 8. Only the first row
    // carries the head; the others are indented by its length.
    for (int32_t at = 0; at < e.count; at += 32) {
      const int32_t n = e.count - at < 32 ? e.count - at : 32;
      lines += std::string(lines.empty() ? "" : "\n") +
               (at == 0 ? head : std::string(head.size(), ' ')) +
               hex_bytes(log->bytes.data() + e.offset + at, n, " ");
    }
  }
  if (log->lost_bytes > 0) {
    // The newline comes before each line but the first, since print_error_line finishes the text
    // itself.
    lines += std::string(lines.empty() ? "" : "\n") + port_head + "... " +
             std::to_string(log->lost_bytes) + " weitere Bytes nicht aufgezeichnet";
  }
  // One write, so that the traces of exchanges running side by side do not interleave.
  if (!lines.empty()) {
    // An exchange that recorded nothing prints nothing, not even an empty line.
    print_error_line(lines);
  }
}

// Goes through the arguments once from index 1, past the program's name, and stops at the first
// fault. Options and plain words may be mixed freely. On false, o holds whatever was read up to
// then, and main does not use it.
bool parse(int argc, char **argv, Options &o, std::string &error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--port" || a == "-p" || a.rfind("--port=", 0) == 0) {
      // "--port" has six characters, so an equals sign at index 6 marks the joined form:
      // "--port=COM3" gives "COM3" from index 7 on. The short "-p" fails the length test and takes
      // its value from the next argument.
      const bool inline_value = a.size() > 6 && a[6] == '=';
      if (!inline_value && !has_value) {
        error = "Option " + a + " braucht eine Schnittstelle";
        return false;
      }
      // The increment both fetches the next argument and steps past it, so the loop does not read
      // the value again as a command or file name. has_value was tested above, which keeps the
      // index inside argv.
      const std::string port = inline_value ? a.substr(7) : std::string(argv[++i]);
      // Catches "--port=" as well as an empty argument in quotes, both of which would otherwise
      // count as a port given and keep the settings from being asked.
      if (port.empty()) {
        error = "Option --port braucht eine Schnittstelle, nicht den leeren Namen";
        return false;
      }
      // One device under two names (a link, COMn beside its device path, another letter case)
      // would get two frames at once.
      for (const std::string &other : o.ports) {
        // Identity and spelling are compared separately: the identity decides whether it is an
        // error, the spelling only chooses the sentence. "com1" after "COM1" is reported as given
        // twice; two different names for one device are both quoted, so the user sees which ones
        // clash.
        if (port_identity(other) == port_identity(port)) {
          error = text_upper(other) == text_upper(port)
                      ? "Schnittstelle " + shown(port) + " zweimal bei --port angegeben"
                      : "--port " + shown(other) + " und --port " + shown(port) +
                            " sind dieselbe Schnittstelle";
          return false;
        }
      }
      o.ports.push_back(port);
    } else if (a == "-o" || a == "--output") {
      if (!has_value) {
        error = "Option " + a + " braucht einen Dateinamen";
        return false;
      }
      o.output = argv[++i];
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--trace") {
      o.trace = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here, because the test asks for more than one character; it is
      // taken as a plain word.
      error = "unbekannte Option " + shown(a);
      return false;
    } else if (o.command.empty()) {
      // The first plain word is the command wherever it stands, so "--json show a.bmu" and "show
      // a.bmu --json" mean the same. Further words become its arguments.
      o.command = a;
    } else {
      o.arguments.push_back(a);
    }
  }
  return true;
}

// The command's single pattern file, or a usage error.
bool one_file(const Options &o, std::string &error) {
  // Leaves error alone on success. The caller turns the text into a usage error, so too few and
  // too many files end the same way.
  if (o.arguments.size() != 1) {
    error = o.command + " braucht genau eine Bitmuster-Datei";
    return false;
  }
  return true;
}

// The sentence says that nothing was sent, so it may be used only before an exchange, as load_file
// and prepare_upload do.
std::string too_long(const std::string &path, int32_t channel, int32_t length) {
  return shown(path) + ": Bitmuster Kanal " + std::to_string(channel) + " hat " +
         std::to_string(length) +
         " Zeichen; das Ger\xE4t fasst h\xF6"
         "chstens " +
         std::to_string(max_pattern_length) + " Bits. Nichts wurde gesendet.";
}

// Loads the file by the rules of "Laden": ".bmu" appended unless the name ends in it. Only a
// readable file with at least one of the pattern file's sections counts.
int load_file(const std::string &name, MemoryForm &memory, std::string &path) {
  // The path is filled in before the first check, so each message below names the full path with
  // its extension, not the name as typed.
  path = full_path(ensure_pattern_extension(name));
  switch (inspect_pattern_file(path)) {
  case PatternFileState::missing:
    fail(shown(path) + ": Datei nicht gefunden");
    return exit_code::file;
  case PatternFileState::unreadable:
    fail(shown(path) + ": Datei l\xE4sst sich nicht lesen");
    return exit_code::file;
  case PatternFileState::not_a_pattern_file:
    fail(shown(path) + ": keine Bitmuster-Datei (keiner der Abschnitte [Startbedingung], "
                       "[Verzoegerung], [Dauer], [Durchlaeufe], [Bitmuster])");
    return exit_code::file;
  case PatternFileState::pattern_file:
    break;
  }
  // Loading cuts a pattern to what a field takes; one that long cannot be sent whole.
  const std::array<int32_t, 2> stored = stored_pattern_lengths(path);
  // Channels count from 1 in messages and from 0 in the array, hence the subtraction. The first
  // pattern that is too long ends the load.
  for (int32_t channel = 1; channel <= 2; ++channel) {
    const int32_t length = stored[static_cast<size_t>(channel - 1)];
    if (length > max_pattern_length) {
      fail(too_long(path, channel, length));
      return exit_code::file;
    }
  }
  // Reached only when every check has passed; on the earlier returns memory is left as the caller
  // gave it.
  init_memory_form(memory);
  load_pattern_file_from(memory_form(memory), path);
  return exit_code::done;
}

// A pattern file and what its upload would send: the digits 2 to 9 removed first, as the
// upload does.
struct Upload {
  // The form exactly as loaded, digits 2 to 9 included. The record, the patterns and their lengths
  // below come from a cleaned copy, so the two can differ: a pattern "1021" stays so here and is
  // three bits long in p1.
  MemoryForm loaded;
  std::string path;
  DeviceRecord record;
  BitPattern p1, p2;
  int32_t l1, l2;
  bool fits; // false, after telling which, when a pattern is longer than the device holds
};

// Two results must be checked: the returned code tells whether the file could be loaded, fits
// whether its patterns can be sent. A pattern that is too long still returns done, because show
// wants to print the fields all the same; program and verify test both.
int prepare_upload(const std::string &name, Upload &u) {
  if (const int code = load_file(name, u.loaded, u.path); code != exit_code::done) {
    return code;
  }
  // Cleaning works on a copy so that u.loaded keeps what the file says. It has to happen before
  // the patterns are taken from the form, or the removed digits would count in their lengths.
  MemoryForm cleaned = u.loaded;
  const ParameterForm form = memory_form(cleaned);
  strip_pattern_digits(form);
  record_from_form(form, u.record);
  u.l1 = pattern_from_form(form, 1, u.p1);
  u.l2 = pattern_from_form(form, 2, u.p2);
  u.fits = true;
  // Goes on after a pattern that does not fit, so that both channels are reported in one run.
  for (const auto &[channel, length] : {std::pair{1, u.l1}, std::pair{2, u.l2}}) {
    if (!pattern_fits(length)) {
      fail(too_long(u.path, channel, length));
      u.fits = false;
    }
  }
  return exit_code::done;
}

// The settings are read only when no --port was given. Read and verify have turned away a second
// port before they call this, so the front one is the only one.
std::string port_of(const Options &o) {
  return o.ports.empty() ? read_settings(settings_path()).port : o.ports.front();
}

// Brings the many statuses down to the few codes of the help. All ways in which an answer is
// absent, damaged or incomplete share no_answer; a status outside the enum falls through to the
// same code.
int code_of(TransferStatus s) {
  switch (s) {
  case TransferStatus::confirmed:
  case TransferStatus::accepted:
    return exit_code::done;
  case TransferStatus::checksum_mismatch:
    return exit_code::refused;
  case TransferStatus::port_not_opened:
  case TransferStatus::port_busy:
    return exit_code::port;
  case TransferStatus::pattern_does_not_fit:
    return exit_code::file;
  case TransferStatus::line_failed:
  case TransferStatus::no_reply:
  case TransferStatus::no_checksum_text:
  case TransferStatus::not_completed:
  case TransferStatus::missing_end_mark:
  case TransferStatus::missing_begin_mark:
  case TransferStatus::missing_start_mark:
  case TransferStatus::marks_out_of_order:
  case TransferStatus::out_of_range:
    return exit_code::no_answer;
  }
  return exit_code::no_answer;
}

// One line of German for an outcome, beginning with the port.
std::string describe(const std::string &port, const TransferOutcome &o) {
  // The calculated checksum is put into words once, for the sentences on success and on mismatch.
  const std::string sum = std::to_string(o.checksum);
  std::string text;
  switch (o.status) {
  case TransferStatus::confirmed:
    text = "Bitmuster wurden auf das Ger\xE4t geladen (Pr\xFC"
           "fsumme " +
           sum + ").";
    break;
  case TransferStatus::accepted:
    text = "Bitmuster wurden vom Ger\xE4t geladen (Pr\xFC"
           "fsumme " +
           sum + ").";
    break;
  case TransferStatus::port_not_opened:
    text = "Schnittstelle l\xE4sst sich nicht \xF6"
           "ffnen: " +
           o.port_error;
    break;
  case TransferStatus::port_busy:
    text = "Schnittstelle belegt (ein anderes Programm h\xE4lt sie): " + o.port_error;
    break;
  case TransferStatus::line_failed:
    text = "Leitung ausgefallen: die Schnittstelle nimmt keine Daten an oder wurde getrennt.";
    break;
  case TransferStatus::no_reply:
    text = "keine Antwort vom Ger\xE4t.";
    break;
  case TransferStatus::checksum_mismatch:
    // The device's sum is named first and the calculated one second; they come from different
    // members of the outcome and must not be swapped.
    text = "Pr\xFC"
           "fsumme stimmt nicht: Ger\xE4t " +
           std::to_string(o.device_checksum) + ", berechnet " + sum + ".";
    break;
  case TransferStatus::pattern_does_not_fit:
    text = "Bitmuster zu lang; nichts wurde gesendet.";
    break;
  case TransferStatus::no_checksum_text:
    text = "Antwort ohne Pr\xFC"
           "fsumme; das Ger\xE4t hat nichts best\xE4tigt.";
    break;
  case TransferStatus::not_completed:
    text = "Pr\xFC"
           "fsumme best\xE4tigt, aber keine Fertigmeldung des Ger\xE4ts.";
    break;
  case TransferStatus::missing_end_mark:
    text = "Daten unvollst\xE4ndig: Ende der Pr\xFC"
           "fsumme fehlt (Fehler (3)).";
    break;
  case TransferStatus::missing_begin_mark:
    text = "Daten unvollst\xE4ndig: Anfang der Pr\xFC"
           "fsumme fehlt (Fehler (2)).";
    break;
  case TransferStatus::missing_start_mark:
    text = "Daten unvollst\xE4ndig: Startzeichen fehlt (Fehler (1)).";
    break;
  case TransferStatus::marks_out_of_order:
    text = "Daten fehlerhaft: Zeichen in falscher Reihenfolge (Fehler).";
    break;
  case TransferStatus::out_of_range:
    text = "Daten fehlerhaft: L\xE4ngen passen nicht zur Antwort (Fehler).";
    break;
  }
  // The port is put in front here, for all cases at once, so the sentences above must not name it
  // themselves.
  return shown(port) + ": " + text;
}

// exit_code is the run's: a failed save can make it 4 after an accepted read-out.
std::string outcome_json(const std::string &port, const TransferOutcome &o, int exit_code) {
  // The closing brace must remain the last character, because run_read takes it off to add members
  // of its own. The status name is inserted without escaping; the port and the message go through
  // json_string.
  return "{\"port\": " + json_string(shown(port)) + ", \"status\": \"" +
         transfer_status_name(o.status) + "\", \"exit_code\": " + std::to_string(exit_code) +
         ", \"checksum\": " + std::to_string(o.checksum) +
         ", \"device_checksum\": " + std::to_string(o.device_checksum) +
         ", \"message\": " + json_string(describe(port, o)) + "}";
}

// Everything that can fail without a device is settled first: the call, the file and the length of
// the patterns. Only then are the jobs made, so a bad file reaches none of the devices.
int run_program(const Options &o) {
  std::string error;
  if (!one_file(o, error)) {
    return usage_error(error);
  }
  Upload u{};
  if (const int code = prepare_upload(o.arguments[0], u); code != exit_code::done || !u.fits) {
    // Whichever failure it was, its message has been printed already; a pattern that does not fit
    // counts as a file error.
    return code != exit_code::done ? code : exit_code::file;
  }
  const std::string &path = u.path;
  const std::vector<std::string> ports = o.ports.empty() ? std::vector{port_of(o)} : o.ports;
  // One device per thread, each with a form and buffers of its own: the run takes about as long
  // as one device.
  struct Job {
    // One job holds all that its thread writes to: the form, the buffers and the outcome. No two
    // threads touch the same job, so none of this needs a lock.
    std::string port;
    MemoryForm memory;
    WorkBuffers buffers;
    TransferOutcome outcome;
  };
  // Sized once, before the threads start. It must not grow while they run, since that would move
  // the jobs away from under their references.
  std::vector<Job> jobs(ports.size());
  for (size_t i = 0; i < ports.size(); ++i) {
    jobs[i].port = ports[i];
    // Each job starts from the form as loaded; the cleaned copy in prepare_upload served for the
    // checks alone.
    jobs[i].memory = u.loaded;
  }
  // The function captures nothing, so the jobs reach it through the context pointer and i picks
  // its own. The outcomes are read right after this call, which therefore has to return only when
  // all jobs have ended.
  run_side_by_side(
      jobs.size(),
      [](void *context, size_t i) {
        std::vector<Job> &all = *static_cast<std::vector<Job> *>(context);
        Job &job = all[i];
        const std::unique_ptr<LinkTraceLog> trace = begin_trace();
        job.outcome = program_device(memory_form(job.memory), job.port, job.buffers,
                                     {ReplyWait::until_answered, trace.get()});
        // Printed from within the job, so a device's trace appears when its own exchange is over.
        // The port is named on each line only if there are several jobs.
        end_trace(trace, job.port, all.size() > 1);
      },
      &jobs);
  int code = exit_code::done;
  std::string json;
  for (const Job &job : jobs) {
    // The highest code wins: one device confirmed (0) and another on a busy port (3) make the run
    // end with 3. In JSON each device still shows its own code.
    code = std::max(code, code_of(job.outcome.status));
    if (o.json) {
      json += std::string(json.empty() ? "" : ", ") +
              outcome_json(job.port, job.outcome, code_of(job.outcome.status));
    } else {
      // Results are printed after all jobs, in the order of the --port options and not in the
      // order in which the devices finished.
      print_line(describe(job.port, job.outcome));
    }
  }
  if (o.json) {
    print_line("{\"file\": " + json_string(shown(path)) + ", \"results\": [" + json + "]}");
  }
  return code;
}

// Reads the device on the port into memory; gives the outcome.
TransferOutcome read_device(const std::string &port, MemoryForm &memory, WorkBuffers &buffers) {
  // Starts from a freshly set-up form, so nothing from earlier use of memory is left. After a
  // failure the form is no read-out; callers check for accepted before they use its fields.
  init_memory_form(memory);
  const std::unique_ptr<LinkTraceLog> trace = begin_trace();
  const TransferOutcome outcome =
      read_out_device(memory_form(memory), port, buffers, {ReplyWait::until_answered, trace.get()});
  end_trace(trace, port, false);
  return outcome;
}

// Checks the call and the target file, then talks to the device, saves, and prints last, because
// the output has to tell whether the save worked.
int run_read(const Options &o) {
  if (!o.arguments.empty()) {
    return usage_error("read nimmt keine Datei; zum Speichern -o DATEI");
  }
  if (o.ports.size() > 1) {
    return usage_error("read liest ein Ger\xE4t: nur eine --port");
  }
  // Shared by the test before the exchange and by the save after it, so both failures read alike.
  const std::string cannot_write =
      ": Datei l\xE4sst sich nicht schreiben; nichts wurde ge\xE4ndert";
  std::string path;
  // A file that cannot be made is known before anything is sent.
  if (!o.output.empty()) {
    path = full_path(ensure_pattern_extension(o.output));
    if (!pattern_file_can_be_written(path)) {
      fail(shown(path) + cannot_write);
      return exit_code::file;
    }
  }
  MemoryForm memory{};
  WorkBuffers buffers{};
  const std::string port = port_of(o);
  const TransferOutcome outcome = read_device(port, memory, buffers);
  const ParameterForm form = memory_form(memory);
  int code = code_of(outcome.status);
  bool saved = false;
  // Saving waits for a successful read-out, so a failed one never overwrites an existing file. If
  // the save fails, the code becomes 4 while outcome.status stays accepted; the branches below
  // depend on that distinction.
  if (code == exit_code::done && !path.empty()) {
    saved = write_pattern_file(form, path);
    if (!saved) {
      fail(shown(path) + cannot_write);
      code = exit_code::file;
    }
  }
  if (o.json) {
    std::string json = outcome_json(port, outcome, code);
    // Takes off the closing brace so that further members can be added; it is put back when the
    // line is printed.
    json.pop_back();
    // Asks for the status and not the code, so that the values read from the device are still
    // reported when only the save failed.
    if (outcome.status == TransferStatus::accepted) {
      json += ", \"fields\": " + fields_json(form);
    }
    if (!path.empty()) {
      json +=
          ", \"file\": " + json_string(shown(path)) + ", \"saved\": " + (saved ? "true" : "false");
    }
    print_line(json + "}");
  } else if (code == exit_code::done && path.empty()) {
    // The file's text goes out alone, without a line about the port, so that standard output can
    // be redirected straight into a pattern file.
    print_bytes(pattern_file_text(form));
  } else if (code == exit_code::done) {
    print_line(shown(port) + ": Bitmuster wurden vom Ger\xE4t geladen und in " + shown(path) +
               " gespeichert.");
  } else if (outcome.status != TransferStatus::accepted) {
    // A failed save falls through without a further line, since it was reported above; only a
    // failed exchange still has to be told.
    print_error_line(describe(port, outcome));
  }
  return code;
}

// Compares what the device holds with what the file would make it hold, not with the file's
// literal text: a pattern "1021" in the file equals "101" on the device. The file is prepared
// before the port is used, so a bad file costs no exchange.
int run_verify(const Options &o) {
  std::string error;
  if (!one_file(o, error)) {
    return usage_error(error);
  }
  if (o.ports.size() > 1) {
    return usage_error("verify pr\xFC"
                       "ft ein Ger\xE4t: nur eine --port");
  }
  Upload u{};
  if (const int code = prepare_upload(o.arguments[0], u); code != exit_code::done || !u.fits) {
    return code != exit_code::done ? code : exit_code::file;
  }
  const std::string &path = u.path;
  // The file as the device would hold it once programmed: the upload's record and patterns,
  // written back into a form as a read-out would write them.
  MemoryForm expected{};
  init_memory_form(expected);
  const ParameterForm want = memory_form(expected);
  // Both sides thereby pass through the same record and pattern form before they are compared as
  // text, so mere differences in spelling do not count.
  record_to_form(u.record, want);
  pattern_to_form(want, 1, u.p1, u.l1);
  pattern_to_form(want, 2, u.p2, u.l2);

  MemoryForm device{};
  WorkBuffers buffers{};
  const std::string port = port_of(o);
  const TransferOutcome outcome = read_device(port, device, buffers);
  // Without an accepted read-out there is nothing to compare, and fields left blank would look
  // like differences. The run ends with the exchange's own code, and its JSON has no differences
  // member.
  if (outcome.status != TransferStatus::accepted) {
    if (o.json) {
      print_line(outcome_json(port, outcome, code_of(outcome.status)));
    } else {
      print_error_line(describe(port, outcome));
    }
    return code_of(outcome.status);
  }
  const ParameterForm have = memory_form(device);
  std::string json;
  int differences = 0;
  for (const Field &f : fields) {
    const std::string a = get_field_text(want, f.id);
    const std::string b = get_field_text(have, f.id);
    if (a == b) {
      continue;
    }
    ++differences;
    // JSON collects its entries for one object at the end, whereas text prints each difference at
    // once and the total after them.
    if (o.json) {
      json += std::string(json.empty() ? "" : ", ") + "{\"field\": \"" + f.name +
              "\", \"label\": " + json_string(f.label) + ", \"file\": " + json_string(a) +
              ", \"device\": " + json_string(b) + "}";
    } else {
      print_line(std::string(f.label) + ": Datei " + (a.empty() ? "(leer)" : a) + ", Ger\xE4t " +
                 (b.empty() ? "(leer)" : b));
    }
  }
  if (o.json) {
    print_line("{\"port\": " + json_string(shown(port)) +
               ", \"file\": " + json_string(shown(path)) + ", \"status\": \"" +
               (differences == 0 ? "equal" : "different") + "\", \"differences\": [" + json + "]}");
  } else if (differences == 0) {
    print_line(shown(port) + ": Ger\xE4t stimmt mit " + shown(path) +
               " \xFC"
               "berein.");
  } else {
    // German needs the singular for exactly one: "1 Feld weicht", but "2 Felder weichen".
    print_line(shown(port) + ": " + std::to_string(differences) +
               (differences == 1 ? " Feld weicht von " : " Felder weichen von ") + shown(path) +
               " ab.");
  }
  // A difference gives 1, the same code as a checksum the device did not match; scripts can tell
  // it from a missing answer, which gives 2.
  return differences == 0 ? exit_code::done : exit_code::refused;
}

int run_show(const Options &o) {
  std::string error;
  if (!one_file(o, error)) {
    return usage_error(error);
  }
  if (!o.ports.empty()) {
    return usage_error("show spricht mit keinem Ger\xE4t: --port passt nicht");
  }
  Upload u{};
  // Only the code is tested here, not fits: a pattern too long to send does not stop the fields
  // from being shown, and the run ends with the file code at the bottom.
  if (const int code = prepare_upload(o.arguments[0], u); code != exit_code::done) {
    return code;
  }
  const std::string &path = u.path;
  const bool fits = u.fits;
  // The fields shown are those of the file as loaded, while the checksum and the frame below are
  // worked out from the cleaned record and patterns. Digits 2 to 9 can thus appear in the pattern
  // but not in the bytes.
  const ParameterForm form = memory_form(u.loaded);
  std::string checksum;
  UploadFrame frame{};
  // Both calls read as many bits as l1 and l2 say, so they may run only when the lengths fit the
  // device. Otherwise the checksum and the frame are left out of the output.
  if (fits) {
    checksum = std::to_string(transfer_checksum(u.record, u.p1.data(), u.l1, u.p2.data(), u.l2));
    frame = encode_upload_frame(u.record, u.p1, u.l1, u.p2, u.l2);
  }
  if (o.json) {
    std::string json =
        "{\"file\": " + json_string(shown(path)) + ", \"fields\": " + fields_json(form);
    if (fits) {
      json += ", \"checksum\": " + checksum + ", \"frame\": \"" +
              hex_bytes(frame.bytes.data(), frame.size, "") + "\"";
    }
    print_line(json + "}");
  } else {
    print_line(path);
    for (const Field &f : fields) {
      std::string label = std::string(f.label) + ":";
      // This resize pads a short label and would cut a long one, so a label and its colon must
      // stay within 26 characters; the longest now take 23.
      label.resize(26, ' ');
      print_line("  " + label + get_field_text(form, f.id));
    }
    if (fits) {
      std::string label = "Pr\xFC"
                          "fsumme:";
      label.resize(26, ' ');
      print_line("  " + label + checksum);
      print_line("  Sendedaten (" + std::to_string(frame.size) + " Bytes):");
      for (int32_t at = 0; at < frame.size; at += 32) {
        // The last row takes the rest, so a frame of 70 bytes gives rows of 32, 32 and 6.
        const int32_t n = frame.size - at < 32 ? frame.size - at : 32;
        print_line("    " + hex_bytes(frame.bytes.data() + at, n, " "));
      }
    }
  }
  return fits ? exit_code::done : exit_code::file;
}

int run_ports(const Options &o) {
  if (!o.arguments.empty()) {
    return usage_error("ports nimmt keine Datei: " + shown(o.arguments[0]));
  }
  // With both options present the message names --json, so the user learns of one at a time.
  if (!o.ports.empty() || o.json) {
    return usage_error(std::string("ports nimmt keine Option ") + (o.json ? "--json" : "--port"));
  }
  for (const std::string &p : list_serial_ports()) {
    print_line(p);
  }
  return exit_code::done;
}

int run(const Options &o) {
  // Help and version come before all other checks, so they work without a command and beside
  // options that would not go together. A fault found while parsing still comes first.
  if (o.help) {
    std::string text = help_text;
    for (size_t at = 0; at < text.size();) {
      // Each pass prints one line without its newline and goes on behind it; after the last
      // newline the position equals the size and the loop ends.
      const size_t end = text.find('\n', at);
      print_line(text.substr(at, end - at));
      at = end + 1;
    }
    return exit_code::done;
  }
  if (o.version) {
    print_line("zaft1-cli " ZAFT_VERSION_TEXT);
    return exit_code::done;
  }
  if (o.trace) {
    tracing = true;
    // Taken before the command starts, so the times in the trace include the loading of the file
    // and other work ahead of the first byte.
    trace_start = LinkClock::now();
  }
  if (o.command.empty()) {
    return usage_error("kein Befehl angegeben");
  }
  // Refused here, before a command runs, because the others would silently ignore the file name.
  if (!o.output.empty() && o.command != "read") {
    return usage_error("-o gilt nur f\xFCr read");
  }
  if (o.command == "program") {
    return run_program(o);
  }
  if (o.command == "read") {
    return run_read(o);
  }
  if (o.command == "verify") {
    return run_verify(o);
  }
  if (o.command == "show") {
    return run_show(o);
  }
  if (o.command == "ports") {
    return run_ports(o);
  }
  // Commands are matched exactly, including letter case, so "Read" ends here as well.
  return usage_error("unbekannter Befehl " + shown(o.command));
}

} // namespace

// Parsing, running and checking the output follow in this order; the output check comes last
// because only then has everything been printed.
int main(int argc, char **argv) {
  Options o;
  std::string error;
  if (!parse(argc, argv, o, error)) {
    return usage_error(error);
  }
  const int code = run(o);
  // A script that saves what is printed must learn that it was not saved.
  if (output_failed()) {
    fail("Standardausgabe l\xE4sst sich nicht schreiben");
    // A failed write only replaces success: 0 becomes 4, while a verify that found differences
    // keeps its 1, the more telling result.
    return code == exit_code::done ? exit_code::file : code;
  }
  return code;
}
