#include "cli/options.h"

#include <cstdlib>

#include "cli/console.h"
#include "zaft_version.h"

namespace {

constexpr int32_t many = -1;

struct CommandEntry {
  Command command;
  const char *name;
  const char *usage;    // after "zaft1-cli "
  const char *summary;  // one line for the overview
  const char *details;  // the command's own help
  const char *examples; // one example a line, each followed by what it does
  int32_t files;        // positional files it takes (exactly)
  int32_t ports;        // --port it takes at most (many: any number)
};

// Lines of the details and examples are indented by the help; "\n" separates them.
constexpr CommandEntry commands[] = {
    {Command::program, "program", "program DATEI.bmu [--port P]... [--no-verify] [--retries N]",
     "Bitmuster-Datei in das Ger\xE4t laden, zur Kontrolle zur\xFC"
     "cklesen",
     "Pr\xFC"
     "ft alle zw\xF6lf Werte der Datei, sendet sie, wartet auf die Best\xE4tigung des Ger\xE4ts\n"
     "und liest die Einstellung danach zur Kontrolle zur\xFC"
     "ck (--no-verify l\xE4sst das aus). Eine\n"
     "Abweichung gilt erst, wenn eine zweite Auslesung sie best\xE4tigt; dann wird erneut "
     "geladen.\n"
     "Brauchte es mehr als ein Laden oder eine neue Verbindung, sagt die Meldung das. F\xE4llt "
     "die\n"
     "Leitung aus, nachdem die Einstellung ganz oder zum Teil gesendet war, sagt die Meldung,\n"
     "dass das Ger\xE4t sie wom\xF6glich h\xE4lt (Exit-Code 2, auch wenn sich die Schnittstelle\n"
     "danach nicht wieder \xF6"
     "ffnen l\xE4sst).\n"
     "Mehrere --port laden mehrere Ger\xE4te gleichzeitig; der Exit-Code ist der schlechteste.",
     "zaft1-cli program takt.bmu --port COM3\n"
     "    takt.bmu in das Ger\xE4t an COM3 laden und zur\xFC"
     "cklesen\n"
     "zaft1-cli program takt.bmu --port COM3 --port COM4\n"
     "    zwei Ger\xE4te zugleich\n"
     "zaft1-cli program takt.bmu --port rfc2217://labor-server:2001\n"
     "    das Ger\xE4t an einem Ger\xE4teserver (ser2net mit RFC 2217)",
     1, many},
    {Command::read, "read", "read [--port P]... [-o DATEI.bmu|ORDNER] [--retries N]",
     "Einstellung des Ger\xE4ts auslesen, als Bitmuster-Datei speichern oder zeigen",
     "Zwei Antworten m\xFCssen Byte f\xFCr Byte \xFC"
     "bereinstimmen (die Pr\xFC"
     "fsumme des Ger\xE4ts \xFC"
     "bersieht\n"
     "die meisten verf\xE4lschten Bits). Ohne -o steht die Bitmuster-Datei dann auf der\n"
     "Standardausgabe; -o DATEI \xFC"
     "berschreibt eine vorhandene Datei erst, wenn die neue ganz\n"
     "geschrieben ist. Mehrere --port lesen mehrere Ger\xE4te gleichzeitig: -o ORDNER bekommt\n"
     "eine Datei je Ger\xE4t, nach der Schnittstelle benannt (jedes Zeichen au\xDF"
     "er Buchstaben,\n"
     "Ziffern, Punkt, Minus und Unterstrich wird _: COM3.bmu, _dev_ttyUSB0.bmu), --json\n"
     "tr\xE4gt die Einstellung jedes Ger\xE4ts; der Exit-Code ist der schlechteste.",
     "zaft1-cli read --port COM3 -o geraet.bmu\n"
     "    das Ger\xE4t auslesen und in geraet.bmu speichern\n"
     "zaft1-cli read --port COM3 > geraet.bmu\n"
     "    dasselbe \xFC"
     "ber die Standardausgabe\n"
     "zaft1-cli read --port COM3 --port COM4 -o stand\n"
     "    zwei Ger\xE4te zugleich, in stand/COM3.bmu und stand/COM4.bmu",
     0, many},
    {Command::verify, "verify", "verify DATEI.bmu [--port P]... [--retries N]",
     "Ger\xE4t auslesen und Feld f\xFCr Feld mit der Datei vergleichen",
     "Pr\xFC"
     "ft die Datei wie program, sendet aber nichts als die Anfrage zum Auslesen, und urteilt\n"
     "erst nach zwei Antworten, die \xFC"
     "bereinstimmen. Mehrere --port vergleichen mehrere Ger\xE4te\n"
     "gleichzeitig; der Exit-Code ist der schlechteste.",
     "zaft1-cli verify takt.bmu --port COM3\n"
     "    stimmt das Ger\xE4t an COM3 mit takt.bmu \xFC"
     "berein?",
     1, many},
    {Command::show, "show", "show DATEI.bmu",
     "Werte, Pr\xFC"
     "fsumme und Sendedaten einer Datei zeigen, ohne Ger\xE4t",
     "Zeigt die Werte so, wie das Ger\xE4t sie erhielte, und jede Stelle der Datei, die sich\n"
     "nicht genau so senden l\xE4sst (Exit-Code 4).",
     "zaft1-cli show takt.bmu\n"
     "    was program senden w\xFCrde",
     1, 0},
    {Command::ports, "ports", "ports", "vorhandene serielle Schnittstellen auflisten",
     "Unter Linux auch die festen Namen unter /dev/serial/by-id mit dem Ger\xE4t, das sie meinen.",
     "zaft1-cli ports\n"
     "    die Schnittstellen dieses Rechners",
     0, 0},
    {Command::find, "find", "find [--port P]...", "an allen Schnittstellen nach ZAFT-1 suchen",
     "Sendet an jede Schnittstelle, die ports nennt, oder an die angegebenen, gleichzeitig nur\n"
     "die Anfrage zum Auslesen und nennt, was zur\xFC"
     "ckkam. Exit-Code 0, wenn mindestens ein\n"
     "ZAFT-1 antwortete, 3, wenn sich keine der Schnittstellen \xF6"
     "ffnen lie\xDF (etwa ohne\n"
     "Berechtigung), sonst 2. Eine Antwort, die sich nicht auseinandernehmen l\xE4sst oder deren\n"
     "Pr\xFC"
     "fsumme nicht stimmt (etwa der Rest einer alten), fragt find bis zu zweimal erneut (die\n"
     "Vorgabe von --retries, das find nicht nimmt); eine Schnittstelle, an der nichts antwortet,\n"
     "fragt es nur einmal.",
     "zaft1-cli find\n"
     "    welche Schnittstelle hat ein Ger\xE4t?\n"
     "zaft1-cli find --port rfc2217://labor-server:2001 --port rfc2217://labor-server:2002\n"
     "    welche Ports des Ger\xE4teservers haben ein Ger\xE4t? (ports sucht nie im Netz)",
     0, many},
    {Command::help, "help", "help [BEFEHL]", "diese Hilfe, oder die eines Befehls mit Beispielen",
     "zaft1-cli BEFEHL --help zeigt dasselbe.",
     "zaft1-cli help program\n"
     "    alles zu program",
     0, 0},
};

// Which commands take an option: a bit per command.
constexpr uint32_t bit(Command c) { return 1u << static_cast<uint32_t>(c); }
constexpr uint32_t exchanges = bit(Command::program) | bit(Command::read) | bit(Command::verify);
constexpr uint32_t all_commands = 0xFFFFu;

enum class Name {
  port,
  output,
  json,
  trace,
  retries,
  net_timeout,
  net_latency,
  no_verify,
  help,
  version
};

struct OptionEntry {
  Name name;
  const char *long_name;
  const char *short_name; // nullptr for none
  const char *argument;   // nullptr for an option without one
  const char *help;
  uint32_t commands;
};

constexpr OptionEntry options[] = {
    {Name::port, "--port", "-p", "P",
     "COM1, COM2, ... oder der Pfad eines Ger\xE4ts (Linux: COMn ist /dev/ttyS(n-1), ein\n"
     "anderer Name ohne / ein Pfad im aktuellen Ordner); ohne --port die Schnittstelle aus\n"
     "zaft1.ini, wie --port sie n\xE4hme (Linux: neben dem Programm, in ~/.config/zaft1/ oder\n"
     "/etc/zaft1/; die eigene vor der neben einem Programm in /usr/bin), sonst COM1; find\n"
     "fragt ohne --port jede, die ports nennt.\n"
     "An einem Ger\xE4teserver: rfc2217://RECHNER:PORT (Telnet mit RFC 2217; das Programm\n"
     "stellt die Leitung auf 9600 8N1 ohne Flusskontrolle und pr\xFC"
     "ft die Best\xE4tigungen) oder\n"
     "socket://RECHNER:PORT (die Bytes unver\xE4ndert; die Leitung stellt der Server nach\n"
     "seiner eigenen Konfiguration ein). RECHNER: Name, IPv4-Adresse oder [IPv6-Adresse].\n"
     "Beides ist weder authentifiziert noch verschl\xFCsselt: nur im Labornetz oder \xFC"
     "ber\n"
     "einen SSH-Tunnel (ssh -L)",
     exchanges | bit(Command::find)},
    {Name::output, "--output", "-o", "DATEI",
     "in diese Datei speichern, mit mehreren --port in diesen vorhandenen Ordner; - ist die\n"
     "Standardausgabe, ein Ger\xE4t oder eine Pipe (etwa /dev/null) wird beschrieben, wie genannt",
     bit(Command::read)},
    {Name::json, "--json", nullptr, nullptr,
     "das Ergebnis als ein JSON-Objekt auf der Standardausgabe, auch bei Fehlern", all_commands},
    {Name::trace, "--trace", nullptr, nullptr,
     "jedes gesendete und empfangene Byte mit Zeit (ms) auf der Standardfehlerausgabe,\n"
     "nach dem Ende jedes Austauschs, jeder Versuch f\xFCr sich",
     exchanges | bit(Command::find)},
    {Name::retries, "--retries", nullptr, "N",
     "einen Austausch ohne Antwort, mit unvollst\xE4ndiger oder gest\xF6rter Antwort, ohne\n"
     "Fertigmeldung, bei ausgefallener Leitung oder falscher Pr\xFC"
     "fsumme bis zu N-mal wiederholen,\n"
     "ebenso ein Auslesen, dem keine zweite Antwort gleicht (Vorgabe 2, h\xF6"
     "chstens 20)",
     exchanges},
    {Name::net_timeout, "--net-timeout", nullptr, "MS",
     "an einem Ger\xE4teserver h\xF6"
     "chstens so lange auf den ganzen Aufbau warten (Name, Verbinden,\n"
     "Verhandlung, Best\xE4tigung der Einstellungen; Vorgabe 3000 ms)",
     exchanges | bit(Command::find)},
    {Name::net_latency, "--net-latency", nullptr, "MS",
     "die Umlaufzeit bis zum Ger\xE4teserver, wo das Programm sie nicht messen kann: bei\n"
     "socket:// durch einen Tunnel oder ein Relais, denn dort antwortet nichts vor dem Ger\xE4t;\n"
     "ohne sie lernt es sie an einer Antwort, die zu sp\xE4t kam, und wiederholt den Austausch.\n"
     "Bei rfc2217:// misst es sie an der Verhandlung mit dem Server; die gr\xF6\xDF"
     "ere Zeit gilt",
     exchanges | bit(Command::find)},
    {Name::no_verify, "--no-verify", nullptr, nullptr,
     "nach dem Laden nicht zur Kontrolle zur\xFC"
     "cklesen: dann best\xE4tigt nur die Pr\xFC"
     "fsumme des\n"
     "Ger\xE4ts das Laden, und sie \xFC"
     "bersieht die meisten verf\xE4lschten Bits",
     bit(Command::program)},
    {Name::help, "--help", "-h", nullptr, "die Hilfe (zum Befehl, wenn einer davor steht)",
     all_commands},
    {Name::version, "--version", nullptr, nullptr, "die Versionsnummer", all_commands},
};

const char *const exit_codes =
    "Exit-Codes:\n"
    "  0   erledigt\n"
    "  1   das Ger\xE4t hat abgelehnt oder weicht ab (Pr\xFC"
    "fsumme beim Laden falsch in einer Antwort,\n"
    "      wie das Ger\xE4t sie sendet, Unterschied beim Zur\xFC"
    "cklesen oder bei verify, auch nach\n"
    "      allen Wiederholungen)\n"
    "  2   keine Antwort, unvollst\xE4ndige oder fehlerhafte Antwort (beim Laden auch eine, wie\n"
    "      sie kein Ger\xE4t sendet), eine ausgelesene Antwort mit falscher Pr\xFC"
    "fsumme, keine\n"
    "      Fertigmeldung rechtzeitig, Leitung ausgefallen (auch wenn sich die Schnittstelle\n"
    "      danach nicht wieder \xF6"
    "ffnen l\xE4sst) oder Antworten, die nicht \xFC"
    "bereinstimmen (auch\n"
    "      nach allen Wiederholungen)\n"
    "  3   Schnittstelle l\xE4sst sich nicht \xF6"
    "ffnen oder ist belegt\n"
    "  4   Datei nicht lesbar oder schreibbar, keine Bitmuster-Datei, oder Werte, die sich\n"
    "      nicht genau so senden lassen, wie sie in der Datei stehen\n"
    "  64  falscher Aufruf\n";

const CommandEntry *command_entry(Command c) {
  for (const CommandEntry &entry : commands) {
    if (entry.command == c) {
      return &entry;
    }
  }
  return nullptr;
}

const CommandEntry *command_named(const std::string &name) {
  for (const CommandEntry &entry : commands) {
    if (name == entry.name) {
      return &entry;
    }
  }
  return nullptr;
}

// Whether the argument is the system's own request for help (Windows' "/?").
bool system_help(const OptionEntry &o, const std::string &arg) {
  return o.name == Name::help && system_help_option != nullptr && arg == system_help_option;
}

// The option's spellings for the help: "--port P, -p P, --port=P".
std::string spellings(const OptionEntry &o) {
  const std::string arg = o.argument != nullptr ? std::string(" ") + o.argument : "";
  std::string text = o.long_name + arg;
  if (o.short_name != nullptr) {
    text += std::string(", ") + o.short_name + arg;
  }
  if (o.name == Name::help && system_help_option != nullptr) {
    text.append(", ").append(system_help_option);
  }
  if (o.argument != nullptr) {
    text += std::string(", ") + o.long_name + "=" + o.argument;
  }
  return text;
}

// Lines indented by the prefix.
std::string indented(const std::string &text, const std::string &prefix) {
  std::string out;
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end;
    out += prefix + text.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return out;
}

std::string options_help(uint32_t command_bits) {
  std::string text;
  for (const OptionEntry &o : options) {
    if ((o.commands & command_bits) != 0) {
      text += "  " + spellings(o) + "\n" + indented(o.help, "        ");
    }
  }
  return text;
}

const OptionEntry *option_for(const std::string &arg, std::string &value, bool &inline_value) {
  for (const OptionEntry &o : options) {
    const std::string long_name = o.long_name;
    inline_value = false;
    if (arg == long_name || (o.short_name != nullptr && arg == o.short_name) ||
        system_help(o, arg)) {
      return &o;
    }
    if (o.argument != nullptr && arg.rfind(long_name + "=", 0) == 0) {
      value = arg.substr(long_name.size() + 1);
      inline_value = true;
      return &o;
    }
  }
  return nullptr;
}

// A number of at most max_digits digits (nothing else) from least to most.
bool read_number(const std::string &text, size_t max_digits, int32_t least, int32_t most,
                 int32_t &number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > max_digits) {
    return false;
  }
  number = static_cast<int32_t>(std::atoi(text.c_str()));
  return number >= least && number <= most;
}

bool take_option(const OptionEntry &entry, const std::string &value, Options &o,
                 std::string &error) {
  switch (entry.name) {
  case Name::port:
    if (value.empty()) {
      error = "--port braucht den Namen einer Schnittstelle";
      return false;
    }
    o.ports.push_back(value);
    return true;
  case Name::output:
    if (value.empty()) {
      error = "-o braucht einen Dateinamen (oder - f\xFCr die Standardausgabe)";
      return false;
    }
    o.output_given = true;
    o.output = value;
    return true;
  case Name::retries:
    if (!read_number(value, 3, 0, most_retries, o.retries)) {
      error = "--retries braucht eine Zahl von 0 bis " + std::to_string(most_retries);
      return false;
    }
    return true;
  case Name::net_timeout:
    if (!read_number(value, 6, 1, most_net_timeout_ms, o.net_timeout_ms)) {
      error = "--net-timeout braucht eine Zahl von Millisekunden von 1 bis " +
              std::to_string(most_net_timeout_ms);
      return false;
    }
    return true;
  case Name::net_latency:
    if (!read_number(value, 6, 0, most_net_latency_ms, o.net_latency_ms)) {
      error = "--net-latency braucht eine Zahl von Millisekunden von 0 bis " +
              std::to_string(most_net_latency_ms);
      return false;
    }
    return true;
  case Name::json:
    o.json = true;
    return true;
  case Name::trace:
    o.trace = true;
    return true;
  case Name::no_verify:
    o.verify_after_program = false;
    return true;
  case Name::help:
    o.help = true;
    return true;
  case Name::version:
    o.version = true;
    return true;
  }
  return false;
}

// The options given must be the command's, and its files and ports as many as it takes.
bool check_for_command(const Options &o, const std::vector<const OptionEntry *> &given,
                       std::string &error) {
  const CommandEntry *entry = command_entry(o.command);
  if (entry == nullptr || o.help || o.version) {
    return true;
  }
  for (const OptionEntry *g : given) {
    if ((g->commands & bit(o.command)) == 0) {
      error = std::string("Option ") + g->long_name + " gilt nicht f\xFCr " + entry->name;
      return false;
    }
  }
  if (static_cast<int32_t>(o.files.size()) != entry->files && o.command != Command::help) {
    error = entry->files == 1 ? std::string(entry->name) + " braucht genau eine Bitmuster-Datei"
                              : std::string(entry->name) + " nimmt keine Datei";
    if (o.command == Command::read && entry->files == 0) {
      error += "; zum Speichern -o DATEI";
    }
    return false;
  }
  if (o.json && o.output_given && o.output == "-") {
    error = "--json und -o - schreiben beide auf die Standardausgabe; die Bitmuster stehen mit "
            "--json schon im Ergebnis (fields)";
    return false;
  }
  if (o.command == Command::help && o.files.size() > 1) {
    error = "help nennt h\xF6"
            "chstens einen Befehl";
    return false;
  }
  if (entry->ports != many && static_cast<int32_t>(o.ports.size()) > entry->ports) {
    error = entry->ports == 0
                ? std::string(entry->name) + " spricht mit keinem Ger\xE4t; --port geht hier nicht"
                : std::string(entry->name) +
                      " spricht mit genau einem Ger\xE4t; geben Sie --port h\xF6"
                      "chstens einmal an";
    return false;
  }
  return true;
}

} // namespace

const char *command_name(Command c) {
  const CommandEntry *entry = command_entry(c);
  return entry != nullptr ? entry->name : "";
}

bool parse_options(int argc, char **argv, Options &o, std::string &error) {
  o = Options{};
  std::vector<const OptionEntry *> given;
  // After "--" every argument is a command or a file, whatever it begins with.
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == end_of_options && !options_ended) {
      options_ended = true;
      continue;
    }
    std::string value;
    bool inline_value = false;
    const OptionEntry *entry = options_ended ? nullptr : option_for(a, value, inline_value);
    if (entry != nullptr) {
      if (entry->argument != nullptr && !inline_value) {
        if (i + 1 >= argc) {
          error = "Option " + argument_text(a) + " braucht " +
                  (entry->name == Name::port ? "eine Schnittstelle" : "einen Wert");
          return false;
        }
        value = argv[++i];
      }
      given.push_back(entry);
      if (!take_option(*entry, value, o, error)) {
        return false;
      }
    } else if (!options_ended && a.size() > 1 && a[0] == '-') {
      error = "unbekannte Option " + argument_text(a);
      return false;
    } else if (o.command_name.empty()) {
      o.command_name = a;
      const CommandEntry *command = command_named(a);
      if (command == nullptr) {
        error = "unbekannter Befehl " + argument_text(a);
        return false;
      }
      o.command = command->command;
    } else {
      o.files.push_back(a);
    }
  }
  if (o.command == Command::help && !o.files.empty()) {
    o.help_topic = o.files.front();
  }
  return check_for_command(o, given, error);
}

std::string help_text(Command c) {
  const std::string head = "zaft1-cli " ZAFT_VERSION_TEXT " \x96 ZAFT-1 programmieren, auslesen, "
                           "pr\xFC"
                           "fen\n\n";
  const CommandEntry *entry = command_entry(c);
  if (entry == nullptr || c == Command::help) {
    std::string text = head + "Aufruf:\n";
    for (const CommandEntry &s : commands) {
      text += std::string("  zaft1-cli ") + s.usage + "\n" + indented(s.summary, "        ");
    }
    text += "\nOptionen:\n" + options_help(all_commands);
    text += "\nDateinamen ohne die Endung .bmu bekommen sie angeh\xE4ngt, wie im Fenster.\n"
            "Nach -- ist kein Wort mehr eine Option (zaft1-cli show -- -x.bmu).\n"
            "zaft1-cli help BEFEHL zeigt einen Befehl mit Beispielen.\n\n";
    return text + exit_codes;
  }
  std::string text = head + "Aufruf:\n  zaft1-cli " + entry->usage + "\n\n" +
                     indented(entry->summary, "") + indented(entry->details, "") + "\n";
  const std::string own = options_help(bit(c));
  if (!own.empty()) {
    text += "Optionen:\n" + own + "\n";
  }
  text += "Beispiele:\n" + indented(entry->examples, "  ") + "\n";
  return text + exit_codes;
}

std::string usage_hint(Command c) {
  const CommandEntry *entry = command_entry(c);
  if (entry == nullptr) {
    return "Aufruf: zaft1-cli program|read|verify|show|ports|find|help ...  (zaft1-cli --help)";
  }
  return std::string("Aufruf: zaft1-cli ") + entry->usage + "  (zaft1-cli help " + entry->name +
         ")";
}
