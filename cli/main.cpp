// zaft1-cli: the two jobs of the window, and more, from scripts and test rigs. Programs set-ups
// into ZAFT-1 devices and reads them back, reads devices out, compares a device with a file,
// shows what a file would send, lists the serial ports and finds the devices on them.
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/console.h"
#include "cli/line_texts.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/texts.h"
#include "line/device_server.h"
#include "line/open_files.h"
#include "zaft_version.h"

namespace {

void print_text_lines(const std::string &text) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    print_line(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
}

// Help and version: their text as it stands, or in the one JSON object of every run.
void print_text_or_json(const RunReport &report, bool json) {
  if (json) {
    print_report(report, true);
  } else {
    print_text_lines(report.message);
  }
}

// Every network name must be an address, and two names of one device (a link, COMn beside its
// device path, another letter case, a server's name beside its address) would send it two
// frames at once.
bool ports_distinct(const Options &o, std::string &error) {
  for (size_t i = 0; i < o.ports.size(); ++i) {
    if (!looks_like_net_port(o.ports[i])) {
      continue;
    }
    const NetAddressParse parsed = parse_net_port(o.ports[i]);
    if (!parsed.address) {
      error = "--port " + shown(o.ports[i]) + ": " +
              net_address_problem_text(parsed.problem, parsed.part);
      return false;
    }
  }
  // One port is one device: nothing to look up.
  if (o.ports.size() < 2) {
    return true;
  }
  const std::vector<std::vector<std::string>> identities =
      any_ports_identities(o.ports, o.net_timeout_ms);
  for (size_t i = 0; i < o.ports.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (same_port(identities[k], identities[i])) {
        error = o.ports[k] == o.ports[i]
                    ? say(Text::port_given_twice, {shown(o.ports[i])})
                    : say(Text::same_port, {shown(o.ports[k]), shown(o.ports[i])});
        return false;
      }
    }
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  speak(user_language());
  Options o{};
  std::string error;
  bool parsed = parse_options(argc, argv, o, error);
  if (parsed && !o.help && !o.version && o.command == Command::none) {
    error = text_of(Text::no_command);
    parsed = false;
  }
  // Every port of the run is open at once, and the identities' lookups come first.
  make_room_for_lines(static_cast<int32_t>(o.ports.size()));
  if (parsed && !ports_distinct(o, error)) {
    parsed = false;
  }
  RunReport report = new_report(o.command_name);
  if (!parsed) {
    // A usage error is reported as JSON, too, when JSON was asked for anywhere, even after the
    // fault that stopped the reading.
    for (int i = 1; i < argc && std::strcmp(argv[i], end_of_options) != 0; ++i) {
      o.json = o.json || std::strcmp(argv[i], "--json") == 0;
    }
    report.exit_code = exit_code::usage;
    report.status = "usage_error";
    report.message = error;
    report.usage = usage_hint(o.command);
    print_report(report, o.json);
  } else if (o.version) {
    report.exit_code = exit_code::done;
    report.status = "version";
    report.message = "zaft1-cli " ZAFT_VERSION_TEXT;
    print_text_or_json(report, o.json);
  } else if (o.help || o.command == Command::help) {
    Command topic = o.help ? o.command : Command::none;
    for (Command c : {Command::program, Command::read, Command::verify, Command::show,
                      Command::ports, Command::find, Command::help}) {
      if (o.help_topic == command_name(c)) {
        topic = c;
      }
    }
    if (o.command == Command::help && !o.help_topic.empty() && topic == Command::none) {
      report.exit_code = exit_code::usage;
      report.status = "usage_error";
      report.message = say(Text::unknown_command, {shown(o.help_topic)});
      report.usage = usage_hint(Command::help);
      print_report(report, o.json);
    } else {
      report.exit_code = exit_code::done;
      report.status = "help";
      report.message = help_text(topic);
      print_text_or_json(report, o.json);
    }
  } else {
    run_command(o, report);
    print_report(report, o.json);
  }
  // A script that saves what is printed must learn that it was not saved.
  if (output_failed()) {
    print_error_line(text_of(Text::stdout_unwritable));
    return report.exit_code == exit_code::done ? exit_code::file : report.exit_code;
  }
  return report.exit_code;
}
