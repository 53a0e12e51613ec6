#include "cli/commands.h"

#include <algorithm>

#include "cli/console.h"
#include "cli/file_texts.h"
#include "cli/line_texts.h"
#include "cli/port_texts.h"
#include "core/text.h"
#include "engine/device_run.h"
#include "engine/set_up_file.h"
#include "files/pattern_file.h"
#include "files/pattern_snapshot.h"
#include "files/profile.h"
#include "files/settings.h"
#include "line/device_server.h"
#include "line/port_name.h"
#include "line/serial_ports.h"

namespace {

// What every exchange of a run shares: how its ports open (local ports and ports on device
// servers, with the run's bound for a connection's set-up), whether it is traced and from when
// (the run's start, from which every trace counts its times), and whether each line names its
// port, as it must when several devices run side by side.
struct RunContext {
  LineOpener opener;
  bool tracing;
  LineClock::time_point trace_start;
  bool name_ports;
};

void set_run(RunReport &r, int code, const std::string &status, const std::string &message) {
  r.exit_code = code;
  r.status = status;
  r.message = message;
}

// An attempt's trace, printed once it has ended, numbered among the attempts of its exchange.
void print_attempt(void *context, const DeviceRun &d, const LineTrace *trace) {
  if (trace == nullptr) {
    return;
  }
  const RunContext &run = *static_cast<const RunContext *>(context);
  const Exchange exchange = d.attempts.back().exchange;
  const auto same_exchange = [&](const Attempt &a) { return a.exchange == exchange; };
  print_trace(
      *trace, d.port, run.name_ports, exchange_name(exchange),
      static_cast<size_t>(std::count_if(d.attempts.begin(), d.attempts.end(), same_exchange)));
}

RunSettings settings_of(RunContext &run, const Options &o) {
  RunSettings s = answering_run(o.retries, &run.opener);
  s.read_back = o.verify_after_program;
  s.tracing = run.tracing;
  s.trace_start = run.trace_start;
  s.watch = AttemptWatch{&run, print_attempt};
  return s;
}

// The upload into the run's report.
void report_upload(const SetUpFile &u, RunReport &r) {
  r.has_upload = true;
  r.upload.fields = u.as_sent;
  r.upload.checksum = u.upload.checksum;
  r.upload.frame.assign(reinterpret_cast<const char *>(u.frame.bytes.data()),
                        static_cast<size_t>(u.frame.size));
}

// Reads the command's pattern file strictly: every one of its twelve values must go out as the
// file says. False, with the run's report saying why, when it cannot be sent so.
bool prepare_upload(const Options &o, RunReport &r, SetUpFile &u, const char *nothing_done) {
  const std::string path = full_path(ensure_pattern_extension(o.files.front()));
  r.has_file = true;
  r.file = path;
  u = load_set_up_file(path);
  if (u.state != PatternFileState::pattern_file) {
    set_run(r, exit_code::file, "file_error",
            shown(path) + ": " + pattern_file_state_text(u.state));
    return false;
  }
  r.findings = u.findings;
  if (u.fits) {
    report_upload(u, r);
  }
  if (!set_up_file_sendable(u)) {
    const size_t n = r.findings.size();
    set_run(r, exit_code::file, "file_findings",
            shown(path) + ": " +
                (n == 1 ? std::string("ein Wert l\xE4sst sich nicht so senden, wie er in der "
                                      "Datei steht")
                        : std::to_string(n) + " Werte lassen sich nicht so senden, wie sie in "
                                              "der Datei stehen") +
                nothing_done);
    return false;
  }
  return true;
}

std::string count_of_fields(size_t n) {
  return n == 1 ? "1 Feld weicht" : std::to_string(n) + " Felder weichen";
}

std::string disagreement_text(const DeviceRun &d) {
  return "die Antworten des Ger\xE4ts stimmen nicht \xFC"
         "berein (" +
         std::to_string(d.readouts_compared) +
         " Auslesungen, keine zwei gleich); die Leitung verf\xE4lscht Bytes.";
}

const TransferOutcome &last_outcome(const DeviceRun &d) { return d.attempts.back().outcome; }

// A read's line: the device's set-up, or why there is none.
std::string read_message(const DeviceRun &d, const std::string & = {}) {
  if (d.outcome == RunOutcome::replies_disagree) {
    return shown_port(d.port) + ": " + disagreement_text(d);
  }
  return describe(d.port, last_outcome(d));
}

// What a programmed device's run needed beyond one upload on one connection, as a sentence of
// its own; "" when that was all.
std::string effort_text(const DeviceRun &d) {
  const auto uploads = std::count_if(d.attempts.begin(), d.attempts.end(), [](const Attempt &a) {
    return a.exchange == Exchange::program;
  });
  const int32_t anew = d.connections - 1;
  std::string needed = uploads > 1 ? std::to_string(uploads) + " Ladevorg\xE4nge" : "";
  if (anew > 0) {
    needed += (needed.empty() ? "" : " und ") + std::to_string(anew) +
              (anew == 1 ? " neue Verbindung" : " neue Verbindungen");
  }
  if (needed.empty()) {
    return "";
  }
  return (uploads > 1 || anew > 1 ? " Dazu waren " : " Dazu war ") + needed + " n\xF6tig.";
}

// An upload whose line failed once bytes of its frame had gone out may have reached the device:
// said with the failure, and with what came of the run after it.
std::string failed_line_message(const DeviceRun &d) {
  const auto failed = std::find_if(d.attempts.rbegin(), d.attempts.rend(), [](const Attempt &a) {
    return a.exchange == Exchange::program && a.outcome.status == TransferStatus::line_failed;
  });
  const std::string may_hold = "das Ger\xE4t h\xE4lt sie wom\xF6glich.";
  if (d.outcome != RunOutcome::line_failed) {
    return describe(d.port, d.upload) +
           " Zuvor fiel die Leitung aus, als die Einstellung schon ganz oder zum Teil gesendet "
           "war; " +
           may_hold;
  }
  std::string text = describe(d.port, failed->outcome) +
                     " Die Einstellung war da schon ganz oder zum Teil gesendet; " + may_hold;
  if (d.upload.status != TransferStatus::line_failed) {
    text += " Danach: " + outcome_text(d.upload);
  }
  return text;
}

// The upload's line, and after it what the read-back showed.
std::string program_message(const DeviceRun &d, const std::string &) {
  const std::string uploaded = describe(d.port, d.upload);
  if (d.frame_out_on_failed_line && d.upload.status != TransferStatus::confirmed) {
    return failed_line_message(d);
  }
  if (d.upload.status != TransferStatus::confirmed) {
    return uploaded;
  }
  if (d.attempts.back().exchange == Exchange::program) {
    return uploaded + effort_text(d);
  }
  if (d.outcome == RunOutcome::confirmed) {
    return uploaded +
           " Zur\xFC"
           "ckgelesen: gleich." +
           effort_text(d);
  }
  if (d.outcome == RunOutcome::different) {
    return uploaded +
           " Zur\xFC"
           "ckgelesen: " +
           count_of_fields(d.differences.size()) + " vom Gesendeten ab.";
  }
  const std::string why = d.outcome == RunOutcome::replies_disagree ? disagreement_text(d)
                                                                    : outcome_text(last_outcome(d));
  return uploaded +
         " Zur\xFC"
         "cklesen zur Kontrolle: " +
         why;
}

// The port of a command that talks to one device: the one given, else the one stored in the first
// settings file found (find_settings_file), else COM1. A stored port is what --port would be:
// COMn in capitals, as the window shows it, and any other name as written, a name without a "/"
// in the working folder as on the command line. A settings file that is there but cannot be
// read, or a network port that is none, stops the run as a usage error naming the file: on a
// rig another port may be another device.
bool port_of(const Options &o, RunReport &r, std::string &port) {
  if (!o.ports.empty()) {
    port = o.ports.front();
    return true;
  }
  const SettingsLookup settings = find_settings_file();
  if (settings.access != FileAccess::readable && !settings.path.empty()) {
    set_run(r, exit_code::usage, "usage_error",
            settings_refused_text(settings.path, settings.access));
    return false;
  }
  const std::string stored = settings.path.empty()
                                 ? std::string()
                                 : read_profile_string("Kommunikation", "COM", settings.path);
  if (stored.empty()) {
    port = port_names[0];
    return true;
  }
  if (looks_like_net_port(stored)) {
    const NetAddressParse parsed = parse_net_port(stored);
    if (!parsed.address) {
      set_run(r, exit_code::usage, "usage_error",
              stored_port_refused_text(settings.path, stored,
                                       net_address_problem_text(parsed.problem, parsed.part)));
      return false;
    }
  }
  port = is_com_name(stored) ? text_upper(stored) : stored;
  if (o.trace) {
    print_error_line("# " + shown(port) + " aus " + shown(settings.path));
  }
  return true;
}

// The run's status and exit code from its devices: the worst of them.
void sum_up_devices(RunReport &r) {
  const DeviceReport *worst = nullptr;
  for (const DeviceReport &d : r.devices) {
    if (worst == nullptr || d.exit_code > worst->exit_code) {
      worst = &d;
    }
  }
  if (worst != nullptr) {
    set_run(r, worst->exit_code, worst->status,
            r.devices.size() == 1
                ? worst->message
                : std::to_string(r.devices.size()) + " Ger\xE4te; " + worst->message);
  }
}

// A device for each port; with several, each line names its port.
std::vector<DeviceRun> devices_on(RunContext &run, const std::vector<std::string> &ports) {
  std::vector<DeviceRun> devices(ports.size());
  for (size_t i = 0; i < ports.size(); ++i) {
    devices[i].port = ports[i];
  }
  run.name_ports = ports.size() > 1;
  return devices;
}

// The devices' runs into the report, each with its verdict and line.
void report_devices(RunReport &r, const std::vector<DeviceRun> &devices,
                    std::string (*message)(const DeviceRun &, const std::string &file)) {
  for (const DeviceRun &run : devices) {
    r.devices.push_back(DeviceReport{run,
                                     run_outcome_name(run.outcome),
                                     device_exit_code(run),
                                     message(run, shown(r.file)),
                                     false,
                                     {}});
  }
}

// The ports of a command that talks to devices: those given, else the one port_of finds.
bool ports_of(const Options &o, RunReport &r, std::vector<std::string> &ports) {
  if (!o.ports.empty()) {
    ports = o.ports;
    return true;
  }
  std::string stored;
  if (!port_of(o, r, stored)) {
    return false;
  }
  ports = {stored};
  return true;
}

void command_program(RunContext run, const Options &o, RunReport &r) {
  SetUpFile u{};
  std::vector<std::string> ports;
  if (!prepare_upload(o, r, u, "; nichts wurde gesendet.") || !ports_of(o, r, ports)) {
    return;
  }
  std::vector<DeviceRun> devices = devices_on(run, ports);
  program_side_by_side(settings_of(run, o), u.loaded, devices);
  report_devices(r, devices, program_message);
  sum_up_devices(r);
}

// A port as a file name: every character but letters, digits, dot, minus and underscore becomes
// an underscore, so that no port's name can lead out of the folder.
std::string file_name_of_port(const std::string &port) {
  std::string name = port;
  for (char &c : name) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    c = kept ? c : '_';
  }
  return name + ".bmu";
}

// Where a read writes: standard output, a stream as named, a pattern file, or with several ports
// a file for each device in a folder.
struct ReadTarget {
  bool to_stdout;
  bool to_stream;
  bool to_folder;
  std::string path;
};

// Whether the read's file can be made, known before anything is sent; false with the report
// saying why.
bool file_can_be_made(RunReport &r, const std::string &path) {
  if (pattern_file_can_be_written(path)) {
    return true;
  }
  // A folder, a device or a pipe in the way is named as such; otherwise the folder refuses.
  const PatternFileState state = inspect_pattern_file(path);
  const std::string reason = state == PatternFileState::not_a_regular_file
                                 ? pattern_file_state_text(state)
                                 : "Datei l\xE4sst sich hier nicht anlegen";
  set_run(r, exit_code::file, "file_error",
          shown(path) + ": " + reason + "; das Ger\xE4t wurde nicht gefragt.");
  return false;
}

// The files of several devices in the folder: each must be one of its own, and makeable.
bool folder_files_can_be_made(const Options &o, RunReport &r, const ReadTarget &target,
                              const std::vector<std::string> &ports) {
  if (!names_folder(target.path)) {
    set_run(r, exit_code::usage, "usage_error",
            "read mit mehreren --port braucht -o ORDNER (einen vorhandenen Ordner); " +
                shown(o.output) + " ist keiner");
    r.usage = usage_hint(Command::read);
    return false;
  }
  for (size_t i = 0; i < ports.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (file_name_of_port(ports[k]) == file_name_of_port(ports[i])) {
        set_run(r, exit_code::usage, "usage_error",
                "--port " + shown(ports[k]) + " und --port " + shown(ports[i]) +
                    " erg\xE4"
                    "ben dieselbe Datei " +
                    shown(file_name_of_port(ports[i])));
        r.usage = usage_hint(Command::read);
        return false;
      }
    }
  }
  for (const std::string &port : ports) {
    if (!file_can_be_made(r, target.path + "/" + file_name_of_port(port))) {
      return false;
    }
  }
  return true;
}

// The device's set-up into its file; a file that is not written makes the device's verdict.
void write_read_file(DeviceReport &d, const ReadTarget &target, RunReport &r) {
  MemoryForm copy = d.run.set_up;
  const ParameterForm form = memory_form(copy);
  const std::string path =
      target.to_folder ? target.path + "/" + file_name_of_port(d.run.port) : target.path;
  if (target.to_folder) {
    d.has_file = true;
    d.file = path;
  }
  if (target.to_stdout) {
    r.output_text = pattern_file_text(form);
  } else if (target.to_stream ? write_pattern_stream(form, path) : write_pattern_file(form, path)) {
    d.message = shown_port(d.run.port) + ": Bitmuster wurden vom Ger\xE4t geladen und in " +
                shown(path) + " gespeichert.";
  } else {
    d.exit_code = exit_code::file;
    d.status = "file_error";
    d.message = shown(path) + (target.to_stream ? ": nimmt die Bitmuster nicht (ganz) an."
                                                : ": Datei l\xE4sst sich nicht schreiben; sie ist "
                                                  "unver\xE4ndert.");
  }
}

// Where the read writes, from -o and the number of ports; false, with the report saying why, when
// a run with several ports has nowhere to write.
bool read_target(const Options &o, RunReport &r, ReadTarget &target) {
  const bool several = o.ports.size() > 1;
  const bool named = o.output_given && o.output != "-";
  if (several && !named && !o.json) {
    set_run(r, exit_code::usage, "usage_error",
            "read mit mehreren --port braucht -o ORDNER oder --json");
    r.usage = usage_hint(Command::read);
    return false;
  }
  target.to_stdout = !named && !several;
  target.to_folder = named && several;
  // A device or a pipe (-o /dev/null) is written as named, not given ".bmu".
  target.to_stream = named && !several && names_stream(o.output);
  if (named) {
    target.path = target.to_stream   ? o.output
                  : target.to_folder ? full_path(o.output)
                                     : full_path(ensure_pattern_extension(o.output));
    r.has_file = true;
    r.file = target.path;
  }
  return true;
}

void command_read(RunContext run, const Options &o, RunReport &r) {
  ReadTarget target{};
  std::vector<std::string> ports;
  if (!read_target(o, r, target)) {
    return;
  }
  // A file that cannot be made is known before anything is sent.
  const bool one_file = !target.path.empty() && !target.to_stream && !target.to_folder;
  if ((one_file && !file_can_be_made(r, target.path)) || !ports_of(o, r, ports) ||
      (target.to_folder && !folder_files_can_be_made(o, r, target, ports))) {
    return;
  }
  std::vector<DeviceRun> devices = devices_on(run, ports);
  read_side_by_side(settings_of(run, o), devices);
  report_devices(r, devices, read_message);
  for (DeviceReport &d : r.devices) {
    if (d.run.has_set_up && (target.to_stdout || !target.path.empty())) {
      write_read_file(d, target, r);
    }
  }
  sum_up_devices(r);
}

std::string verify_message(const DeviceRun &d, const std::string &file) {
  if (d.outcome == RunOutcome::equal) {
    return shown_port(d.port) + ": Ger\xE4t stimmt mit " + file +
           " \xFC"
           "berein.";
  }
  if (d.outcome == RunOutcome::different) {
    return shown_port(d.port) + ": " + count_of_fields(d.differences.size()) + " von " + file +
           " ab.";
  }
  return read_message(d);
}

void command_verify(RunContext run, const Options &o, RunReport &r) {
  SetUpFile u{};
  std::vector<std::string> ports;
  if (!prepare_upload(o, r, u, "; das Ger\xE4t wurde nicht gefragt.") || !ports_of(o, r, ports)) {
    return;
  }
  std::vector<DeviceRun> devices = devices_on(run, ports);
  verify_side_by_side(settings_of(run, o), u.frame, u.as_sent, devices);
  report_devices(r, devices, verify_message);
  sum_up_devices(r);
}

void command_show(const Options &o, RunReport &r) {
  SetUpFile u{};
  if (prepare_upload(o, r, u,
                     "; program w\xFC"
                     "rde nichts senden.")) {
    set_run(r, exit_code::done, "shown", shown(r.file));
  }
}

void command_ports(RunReport &r) {
  r.has_ports = true;
  for (const SerialPortEntry &entry : list_serial_ports()) {
    r.ports.push_back(serial_port_text(entry));
  }
  const size_t n = r.ports.size();
  set_run(r, exit_code::done, "listed",
          (n == 1 ? std::string("1 serielle Schnittstelle")
                  : std::to_string(n) + " serielle Schnittstellen") +
              " gefunden.");
}

std::string found_message(const DeviceRun &d, const std::string &) {
  const TransferOutcome &o = last_outcome(d);
  switch (o.status) {
  case TransferStatus::accepted:
    return shown_port(d.port) +
           ": ZAFT-1 (Pr\xFC"
           "fsumme " +
           std::to_string(o.checksum) + ").";
  case TransferStatus::no_reply:
  case TransferStatus::port_not_opened:
  case TransferStatus::port_busy:
  case TransferStatus::line_failed:
    return describe(d.port, o);
  case TransferStatus::checksum_mismatch:
  case TransferStatus::line_error:
  case TransferStatus::missing_end_mark:
  case TransferStatus::missing_begin_mark:
  case TransferStatus::missing_start_mark:
  case TransferStatus::marks_out_of_order:
  case TransferStatus::out_of_range:
  case TransferStatus::no_checksum_text:
  case TransferStatus::garbled_reply:
  case TransferStatus::not_completed:
  case TransferStatus::pattern_does_not_fit:
  case TransferStatus::confirmed:
    break;
  }
  return shown_port(d.port) + ": etwas anderes antwortete (" + outcome_text(o) + ")";
}

void command_find(RunContext run, const Options &o, RunReport &r) {
  std::vector<std::string> ports;
  std::vector<std::vector<std::string>> identities;
  std::vector<std::string> candidates = o.ports;
  if (o.ports.empty()) {
    for (const SerialPortEntry &entry : list_serial_ports()) {
      candidates.push_back(entry.name);
    }
  }
  // The stable names under /dev/serial/by-id lead to devices listed by their own names too.
  const std::vector<std::vector<std::string>> all =
      any_ports_identities(candidates, o.net_timeout_ms);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string &port = candidates[i];
    const std::vector<std::string> &identity = all[i];
    if (std::none_of(
            identities.begin(), identities.end(),
            [&](const std::vector<std::string> &seen) { return same_port(seen, identity); })) {
      identities.push_back(identity);
      ports.push_back(port);
    }
  }
  std::vector<DeviceRun> devices = devices_on(run, ports);
  find_side_by_side(settings_of(run, o), devices);
  report_devices(r, devices, found_message);
  const size_t found = static_cast<size_t>(std::count_if(
      devices.begin(), devices.end(), [](const DeviceRun &d) { return d.has_set_up; }));
  const bool none_usable =
      !ports.empty() && std::all_of(r.devices.begin(), r.devices.end(), [](const DeviceReport &d) {
        return d.exit_code == exit_code::port;
      });
  if (found > 0) {
    set_run(r, exit_code::done, "found", std::to_string(found) + " ZAFT-1 gefunden.");
  } else if (none_usable) {
    // Not one port could be asked (no permission, say): a failure to open, as for read.
    sum_up_devices(r);
  } else {
    set_run(r, exit_code::no_answer, "not_found",
            ports.empty() ? "keine serielle Schnittstelle gefunden."
            : ports.size() == 1
                ? std::string("kein ZAFT-1 an der Schnittstelle.")
                : "kein ZAFT-1 an den " + std::to_string(ports.size()) + " Schnittstellen.");
  }
}

} // namespace

void run_command(const Options &o, RunReport &r) {
  RunContext run{LineOpener{any_port_opener.open, o.net_timeout_ms, o.net_latency_ms}, o.trace,
                 LineClock::now(), false};
  switch (o.command) {
  case Command::program:
    command_program(run, o, r);
    return;
  case Command::read:
    command_read(run, o, r);
    return;
  case Command::verify:
    command_verify(run, o, r);
    return;
  case Command::show:
    command_show(o, r);
    return;
  case Command::ports:
    command_ports(r);
    return;
  case Command::find:
    command_find(run, o, r);
    return;
  case Command::none:
  case Command::help:
    return;
  }
}
