#include "cli/options.h"

#include <cstdlib>

#include "cli/console.h"
#include "cli/texts.h"
#include "zaft_version.h"

namespace {

// A marker, not a count: it has to be tested for before a number of ports is compared with it,
// since every count is greater than -1.
constexpr int32_t many = -1;

struct CommandEntry {
  Command command;
  const char *name;
  Text usage;    // after "zaft1-cli "
  Text summary;  // one line for the overview
  Text details;  // the command's own help
  Text examples; // one example a line, each followed by what it does
  int32_t files; // positional files it takes (exactly)
  int32_t ports; // --port it takes at most (many: any number)
};

// Lines of the details and examples are indented by the help; "\n" separates them.
constexpr CommandEntry commands[] = {
    {Command::program, "program", Text::program_usage, Text::program_summary, Text::program_details,
     Text::program_examples, 1, many},
    {Command::read, "read", Text::read_usage, Text::read_summary, Text::read_details,
     Text::read_examples, 0, many},
    {Command::verify, "verify", Text::verify_usage, Text::verify_summary, Text::verify_details,
     Text::verify_examples, 1, many},
    {Command::show, "show", Text::show_usage, Text::show_summary, Text::show_details,
     Text::show_examples, 1, 0},
    {Command::ports, "ports", Text::ports_usage, Text::ports_summary, Text::ports_details,
     Text::ports_examples, 0, 0},
    {Command::find, "find", Text::find_usage, Text::find_summary, Text::find_details,
     Text::find_examples, 0, many},
    {Command::help, "help", Text::help_usage, Text::help_summary, Text::help_details,
     Text::help_examples, 0, 0},
};

// Which commands take an option: a bit per command.
constexpr uint32_t bit(Command c) { return 1u << static_cast<uint32_t>(c); }
// The commands that accept --retries. find is left out here and is added separately to the options
// it shares with them, such as --port and --trace.
constexpr uint32_t exchanges = bit(Command::program) | bit(Command::read) | bit(Command::verify);
// Covers the commands whose enum value is below 16. A command with a higher value would need a
// wider mask, or it would be refused even --json and --help.
constexpr uint32_t all_commands = 0xFFFFu;

// Ties a row of the options table to its case in take_option. A new option needs an entry here, a
// row and a case.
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
  Text argument;          // no_argument for an option without one
  Text help;
  uint32_t commands;
};

constexpr Text no_argument = Text::count;

constexpr OptionEntry options[] = {
    {Name::port, "--port", "-p", Text::argument_port, Text::port_help,
     exchanges | bit(Command::find)},
    {Name::output, "--output", "-o", Text::argument_file, Text::output_help, bit(Command::read)},
    {Name::json, "--json", nullptr, no_argument, Text::json_help, all_commands},
    {Name::trace, "--trace", nullptr, no_argument, Text::trace_help,
     exchanges | bit(Command::find)},
    {Name::retries, "--retries", nullptr, Text::argument_count, Text::retries_help, exchanges},
    {Name::net_timeout, "--net-timeout", nullptr, Text::argument_ms, Text::net_timeout_help,
     exchanges | bit(Command::find)},
    {Name::net_latency, "--net-latency", nullptr, Text::argument_ms, Text::net_latency_help,
     exchanges | bit(Command::find)},
    {Name::no_verify, "--no-verify", nullptr, no_argument, Text::no_verify_help,
     bit(Command::program)},
    {Name::help, "--help", "-h", no_argument, Text::help_help, all_commands},
    {Name::version, "--version", nullptr, no_argument, Text::version_help, all_commands},
};

// Gives nullptr for Command::none, so each caller has to test the result; that is how "no command
// given" reaches the general help and the general usage line.
const CommandEntry *command_entry(Command c) {
  for (const CommandEntry &entry : commands) {
    if (entry.command == c) {
      return &entry;
    }
  }
  return nullptr;
}

// The name must match exactly: "Read" or "prog" finds nothing.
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
  const bool takes_value = o.argument != no_argument;
  const std::string arg = takes_value ? std::string(" ") + text_of(o.argument) : "";
  std::string text = o.long_name + arg;
  if (o.short_name != nullptr) {
    text += std::string(", ") + o.short_name + arg;
  }
  if (o.name == Name::help && system_help_option != nullptr) {
    text.append(", ").append(system_help_option);
  }
  if (takes_value) {
    text += std::string(", ") + o.long_name + "=" + text_of(o.argument);
  }
  return text;
}

// Lines indented by the prefix.
std::string indented(const std::string &text, const std::string &prefix) {
  std::string out;
  // The <= lets an empty text give one line holding just the prefix, and a text that ends in "\n"
  // a further such line. "a\nb" has size 3: at goes 0, 2, 4, which makes two lines.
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
      text += "  " + spellings(o) + "\n" + indented(text_of(o.help), "        ");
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
    if (o.argument != no_argument && arg.rfind(long_name + "=", 0) == 0) {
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
  // Signs, spaces and an empty text are refused. The limit on digits comes before atoi and keeps
  // the number well inside an int: callers allow 6 digits at most, so 999999. Leading zeros count
  // as digits, so "0005" fails where 3 are allowed.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > max_digits) {
    return false;
  }
  // Stored before the range test, so after a false result number may hold a value out of range;
  // callers give up parsing in that case.
  number = static_cast<int32_t>(std::atoi(text.c_str()));
  return number >= least && number <= most;
}

bool take_option(const OptionEntry &entry, const std::string &value, Options &o,
                 std::string &error) {
  switch (entry.name) {
  case Name::port:
    if (value.empty()) {
      error = text_of(Text::port_needs_name);
      return false;
    }
    o.ports.push_back(value);
    return true;
  case Name::output:
    if (value.empty()) {
      error = text_of(Text::output_needs_name);
      return false;
    }
    o.output_given = true;
    o.output = value;
    return true;
  case Name::retries:
    if (!read_number(value, 3, 0, most_retries, o.retries)) {
      error = say(Text::retries_range, {most_retries});
      return false;
    }
    return true;
  case Name::net_timeout:
    if (!read_number(value, 6, 1, most_net_timeout_ms, o.net_timeout_ms)) {
      error = say(Text::net_timeout_range, {most_net_timeout_ms});
      return false;
    }
    return true;
  case Name::net_latency:
    if (!read_number(value, 6, 0, most_net_latency_ms, o.net_latency_ms)) {
      error = say(Text::net_latency_range, {most_net_latency_ms});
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
      error = say(Text::option_not_for, {g->long_name, entry->name});
      return false;
    }
  }
  if (static_cast<int32_t>(o.files.size()) != entry->files && o.command != Command::help) {
    error = say(entry->files == 1 ? Text::needs_one_file : Text::takes_no_file, {entry->name});
    if (o.command == Command::read && entry->files == 0) {
      error += text_of(Text::to_save_use_o);
    }
    return false;
  }
  if (o.json && o.output_given && o.output == "-") {
    error = text_of(Text::json_and_stdout);
    return false;
  }
  if (o.command == Command::help && o.files.size() > 1) {
    error = text_of(Text::help_one_command);
    return false;
  }
  if (entry->ports != many && static_cast<int32_t>(o.ports.size()) > entry->ports) {
    error = say(entry->ports == 0 ? Text::talks_to_no_device : Text::talks_to_one_device,
                {entry->name});
    return false;
  }
  return true;
}

} // namespace

// Returns an empty string, not nullptr, for a command without a row, so the result can be compared
// or copied without a test.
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
      if (entry->argument != no_argument && !inline_value) {
        if (i + 1 >= argc) {
          error =
              say(entry->name == Name::port ? Text::option_needs_port : Text::option_needs_value,
                  {argument_text(a)});
          return false;
        }
        value = argv[++i];
      }
      given.push_back(entry);
      if (!take_option(*entry, value, o, error)) {
        return false;
      }
    } else if (!options_ended && a.size() > 1 && a[0] == '-') {
      error = say(Text::unknown_option, {argument_text(a)});
      return false;
    } else if (o.command_name.empty()) {
      o.command_name = a;
      const CommandEntry *command = command_named(a);
      if (command == nullptr) {
        error = say(Text::unknown_command, {argument_text(a)});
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
  const std::string head = say(Text::help_head, {ZAFT_VERSION_TEXT}) + "\n\n";
  const std::string usage = std::string(text_of(Text::usage_heading)) + "\n";
  const CommandEntry *entry = command_entry(c);
  if (entry == nullptr || c == Command::help) {
    std::string text = head + usage;
    for (const CommandEntry &s : commands) {
      text += std::string("  zaft1-cli ") + text_of(s.usage) + "\n" +
              indented(text_of(s.summary), "        ");
    }
    text += "\n" + std::string(text_of(Text::options_heading)) + "\n" + options_help(all_commands);
    text += "\n" + std::string(text_of(Text::help_tail)) + "\n\n";
    return text + text_of(Text::exit_codes);
  }
  std::string text = head + usage + "  zaft1-cli " + text_of(entry->usage) + "\n\n" +
                     indented(text_of(entry->summary), "") + indented(text_of(entry->details), "") +
                     "\n";
  const std::string own = options_help(bit(c));
  if (!own.empty()) {
    text += text_of(Text::options_heading) + ("\n" + own) + "\n";
  }
  text +=
      text_of(Text::examples_heading) + ("\n" + indented(text_of(entry->examples), "  ")) + "\n";
  return text + text_of(Text::exit_codes);
}

std::string usage_hint(Command c) {
  const CommandEntry *entry = command_entry(c);
  if (entry == nullptr) {
    return text_of(Text::usage_any);
  }
  return say(Text::usage_of, {text_of(entry->usage), entry->name});
}
