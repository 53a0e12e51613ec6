#include "cli/commands.h"

#include <algorithm>

#include "cli/console.h"
#include "cli/file_texts.h"
#include "cli/line_texts.h"
#include "cli/port_texts.h"
#include "cli/texts.h"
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
bool prepare_upload(const Options &o, RunReport &r, SetUpFile &u, Text nothing_done) {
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
                (n == 1 ? text_of(Text::one_value_unsendable) : say(Text::values_unsendable, {n})) +
                text_of(nothing_done));
    return false;
  }
  return true;
}

std::string disagreement_text(const DeviceRun &d) {
  return say(Text::disagreement, {d.readouts_compared});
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
// its own; "" when that was all. A frame that a busy server took in reached no device.
std::string effort_text(const DeviceRun &d) {
  const auto uploads = std::count_if(d.attempts.begin(), d.attempts.end(), [](const Attempt &a) {
    return a.exchange == Exchange::program && a.outcome.status != TransferStatus::port_busy;
  });
  const int32_t anew = d.connections - 1;
  if (anew <= 0) {
    return uploads > 1 ? say(Text::took_uploads, {uploads}) : std::string();
  }
  if (uploads > 1) {
    return say(anew == 1 ? Text::took_uploads_and_one_connection
                         : Text::took_uploads_and_connections,
               {uploads, anew});
  }
  return anew == 1 ? text_of(Text::took_one_connection) : say(Text::took_connections, {anew});
}

// An upload whose line failed once bytes of its frame had gone out may have reached the device:
// said with the failure, and with what came of the run after it.
std::string failed_line_message(const DeviceRun &d) {
  const auto failed = std::find_if(d.attempts.rbegin(), d.attempts.rend(), [](const Attempt &a) {
    return a.exchange == Exchange::program && a.outcome.status == TransferStatus::line_failed;
  });
  if (d.outcome != RunOutcome::line_failed) {
    return describe(d.port, d.upload) + text_of(Text::line_failed_earlier);
  }
  std::string text = describe(d.port, failed->outcome) + text_of(Text::line_failed_amid_upload);
  if (d.upload.status != TransferStatus::line_failed) {
    text += say(Text::after_that, {outcome_text(d.upload)});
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
    return uploaded + text_of(Text::read_back_same) + effort_text(d);
  }
  if (d.outcome == RunOutcome::different) {
    const size_t n = d.differences.size();
    return uploaded +
           (n == 1 ? text_of(Text::read_back_one_differs) : say(Text::read_back_differ, {n}));
  }
  const std::string why = d.outcome == RunOutcome::replies_disagree ? disagreement_text(d)
                                                                    : outcome_text(last_outcome(d));
  return uploaded + say(Text::read_back_failed, {why});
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
    print_error_line(say(Text::stored_port_from, {shown(port), shown(settings.path)}));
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
            r.devices.size() == 1 ? worst->message
                                  : say(Text::several_devices, {r.devices.size(), worst->message}));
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
  if (!prepare_upload(o, r, u, Text::nothing_sent) || !ports_of(o, r, ports)) {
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
                                 : text_of(Text::file_cannot_be_made);
  set_run(r, exit_code::file, "file_error",
          shown(path) + ": " + reason + text_of(Text::device_not_asked));
  return false;
}

// The files of several devices in the folder: each must be one of its own, and makeable.
bool folder_files_can_be_made(const Options &o, RunReport &r, const ReadTarget &target,
                              const std::vector<std::string> &ports) {
  if (!names_folder(target.path)) {
    set_run(r, exit_code::usage, "usage_error", say(Text::read_needs_folder, {shown(o.output)}));
    r.usage = usage_hint(Command::read);
    return false;
  }
  for (size_t i = 0; i < ports.size(); ++i) {
    for (size_t k = 0; k < i; ++k) {
      if (file_name_of_port(ports[k]) == file_name_of_port(ports[i])) {
        set_run(r, exit_code::usage, "usage_error",
                say(Text::ports_make_one_file,
                    {shown(ports[k]), shown(ports[i]), shown(file_name_of_port(ports[i]))}));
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
    d.message = say(Text::read_saved, {shown_port(d.run.port), shown(path)});
  } else {
    d.exit_code = exit_code::file;
    d.status = "file_error";
    d.message = say(target.to_stream ? Text::stream_refused : Text::file_unwritten, {shown(path)});
  }
}

// Where the read writes, from -o and the number of ports; false, with the report saying why, when
// a run with several ports has nowhere to write.
bool read_target(const Options &o, RunReport &r, ReadTarget &target) {
  const bool several = o.ports.size() > 1;
  const bool named = o.output_given && o.output != "-";
  if (several && !named && !o.json) {
    set_run(r, exit_code::usage, "usage_error", text_of(Text::read_needs_target));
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
    return say(Text::verify_equal, {shown_port(d.port), file});
  }
  if (d.outcome == RunOutcome::different) {
    const size_t n = d.differences.size();
    return n == 1 ? say(Text::verify_one_differs, {shown_port(d.port), file})
                  : say(Text::verify_differ, {shown_port(d.port), n, file});
  }
  return read_message(d);
}

void command_verify(RunContext run, const Options &o, RunReport &r) {
  SetUpFile u{};
  std::vector<std::string> ports;
  if (!prepare_upload(o, r, u, Text::device_not_asked) || !ports_of(o, r, ports)) {
    return;
  }
  std::vector<DeviceRun> devices = devices_on(run, ports);
  verify_side_by_side(settings_of(run, o), u.frame, u.as_sent, devices);
  report_devices(r, devices, verify_message);
  sum_up_devices(r);
}

void command_show(const Options &o, RunReport &r) {
  SetUpFile u{};
  if (prepare_upload(o, r, u, Text::program_would_send_nothing)) {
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
          n == 1 ? text_of(Text::one_port_listed) : say(Text::ports_listed, {n}));
}

std::string found_message(const DeviceRun &d, const std::string &) {
  const TransferOutcome &o = last_outcome(d);
  switch (o.status) {
  case TransferStatus::accepted:
    return say(Text::found_zaft, {shown_port(d.port), o.checksum});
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
  return say(Text::something_else_answered, {shown_port(d.port), outcome_text(o)});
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
    set_run(r, exit_code::done, "found", say(Text::zafts_found, {found}));
  } else if (none_usable) {
    // Not one port could be asked (no permission, say): a failure to open, as for read.
    sum_up_devices(r);
  } else {
    set_run(r, exit_code::no_answer, "not_found",
            ports.empty()       ? text_of(Text::no_port_found)
            : ports.size() == 1 ? text_of(Text::no_zaft_on_port)
                                : say(Text::no_zaft_on_ports, {ports.size()}));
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
