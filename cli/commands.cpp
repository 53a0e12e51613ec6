#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "cli/console.h"
#include "cli/file_texts.h"
#include "cli/line_texts.h"
#include "core/fields.h"
#include "core/record.h"
#include "core/text.h"
#include "device/frames.h"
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

// A pattern file's set-up: as loaded into a form, and as the device receives it.
struct FileSetUp {
  MemoryForm loaded;
  MemoryForm as_sent;       // the record and patterns written back into a form, as a read-out would
  UploadFrame upload_frame; // the bytes the device receives
};

// The upload into the run's report and, written back into a form, into the set-up.
void report_upload(const Upload &sent, RunReport &r, FileSetUp &u) {
  init_memory_form(u.as_sent);
  const ParameterForm form = memory_form(u.as_sent);
  record_to_form(sent.record, form);
  pattern_to_form(form, 1, sent.pattern1, sent.length1);
  pattern_to_form(form, 2, sent.pattern2, sent.length2);
  const UploadFrame frame =
      encode_upload_frame(sent.record, sent.pattern1, sent.length1, sent.pattern2, sent.length2);
  u.upload_frame = frame;
  r.has_upload = true;
  r.upload.fields = u.as_sent;
  r.upload.checksum = sent.checksum;
  r.upload.frame.assign(reinterpret_cast<const char *>(frame.bytes.data()),
                        static_cast<size_t>(frame.size));
}

// Reads the command's pattern file strictly: every one of its twelve values must go out as the
// file says. False, with the run's report saying why, when it cannot be sent so.
bool prepare_upload(const Options &o, RunReport &r, FileSetUp &u, const char *nothing_done) {
  const std::string path = full_path(ensure_pattern_extension(o.files.front()));
  r.has_file = true;
  r.file = path;
  // Read once: what is checked, shown and sent is this content, whatever becomes of the file.
  const PatternSnapshot file = read_pattern_snapshot(path);
  if (file.state != PatternFileState::pattern_file) {
    set_run(r, exit_code::file, "file_error",
            shown(path) + ": " + pattern_file_state_text(file.state));
    return false;
  }
  r.findings = check_pattern_file(file);
  init_memory_form(u.loaded);
  load_pattern_snapshot(memory_form(u.loaded), file);
  MemoryForm cleaned = u.loaded;
  const Upload sent = upload_from_form(memory_form(cleaned));
  if (upload_fits(sent)) {
    report_upload(sent, r, u);
  }
  if (!r.findings.empty() || !upload_fits(sent)) {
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

// The exchanges that a repetition may mend are those without an answer (exit code 2): none, one
// cut short or garbled, no completion mark, a failed line; and one whose checksum differs, which
// on a real line is most often the line (repeating an upload is safe: the device keeps only the
// last set-up).
bool worth_repeating(TransferStatus s) {
  return code_of(s) == exit_code::no_answer || s == TransferStatus::checksum_mismatch;
}

// Before a repetition the line must have been quiet for a reply's window, so that a late answer
// to the attempt before is dropped, not taken for the repetition's.
constexpr int32_t settle_quiet_ms = reply_window_ms;
constexpr int32_t settle_limit_ms = 3000;

// One exchange with the device, repeated while a repetition may mend it and repetitions are left
// (each one spends one of them), on the device's line of the run: it stands for every exchange
// and repetition, and only a line that failed is opened anew. Every attempt is recorded in the
// device's report, its trace printed once it has ended.
TransferOutcome exchange_repeating(const RunContext &run, Line &line, DeviceReport &d,
                                   const char *name, bool upload, MemoryForm &memory,
                                   int32_t &repetitions_left) {
  WorkBuffers buffers{};
  TransferOutcome outcome{};
  for (int32_t attempt = 0;; ++attempt) {
    if (attempt > 0) {
      --repetitions_left;
      // A reply that comes after the deadline is none; it must not answer the repetition.
      let_line_settle(line, d.port, settle_quiet_ms, settle_limit_ms, &run.opener);
    }
    std::unique_ptr<LineTrace> log;
    if (run.tracing) {
      log = std::make_unique<LineTrace>();
      log->start = run.trace_start;
    }
    MemoryForm form = memory;
    const ExchangeOptions options{ReplyWait::until_answered, log.get(), &run.opener};
    outcome = upload ? program_on(line, memory_form(form), d.port, buffers, options)
                     : read_out_on(line, memory_form(form), d.port, buffers, options);
    d.attempts.push_back(Attempt{name, outcome});
    if (log != nullptr) {
      const auto same_exchange = [&](const Attempt &a) { return a.exchange == name; };
      print_trace(
          *log, d.port, run.name_ports, name,
          static_cast<size_t>(std::count_if(d.attempts.begin(), d.attempts.end(), same_exchange)));
    }
    if (!worth_repeating(outcome.status) || repetitions_left <= 0) {
      memory = form;
      break;
    }
  }
  d.status = transfer_status_name(outcome.status);
  // A read-out whose checksum never agreed is no answer: the device computes its checksum over
  // what it holds, so the line corrupted the reply, and exit 1 would tell a rig that the device
  // differs. An upload's checksum that differs is the device refusing what reached it.
  d.exit_code = !upload && outcome.status == TransferStatus::checksum_mismatch
                    ? exit_code::no_answer
                    : code_of(outcome.status);
  d.checksum = outcome.checksum;
  d.device_checksum = outcome.device_checksum;
  d.message = describe(d.port, outcome);
  return outcome;
}

// Every field of the device's set-up against the expected one, by their bytes: two values may
// read alike as texts (a pattern length of 0 and a negative one) and still differ.
std::vector<Difference> differences(const UploadFrame &expected_frame, const MemoryForm &expected,
                                    const UploadFrame &found_frame, const MemoryForm &found) {
  MemoryForm a = expected;
  MemoryForm b = found;
  const ParameterForm want = memory_form(a);
  const ParameterForm have = memory_form(b);
  std::vector<Difference> out;
  for (const SetUpField &f : set_up_fields) {
    if (field_differs(expected_frame, found_frame, f)) {
      out.push_back(Difference{f.id, get_field_text(want, f.id), get_field_text(have, f.id)});
    }
  }
  return out;
}

std::string count_of_fields(size_t n) {
  return n == 1 ? "1 Feld weicht" : std::to_string(n) + " Felder weichen";
}

// One read-out into a fresh form, for find: whether a ZAFT-1 answers at all. The device's set-up
// lands in the report when it was accepted.
TransferOutcome read_device(const RunContext &run, Line &line, DeviceReport &d, const char *name) {
  MemoryForm memory{};
  init_memory_form(memory);
  int32_t no_repetition = 0;
  const TransferOutcome outcome =
      exchange_repeating(run, line, d, name, false, memory, no_repetition);
  if (outcome.status == TransferStatus::accepted) {
    d.has_fields = true;
    d.fields = memory;
  }
  return outcome;
}

// What the read-outs of one step came to.
enum class Agreement : uint8_t {
  agreed,      // two accepted read-outs agree byte for byte
  equals_sent, // the first equals the frame sent (for it to be false the line must have corrupted
               // the upload and then the read-out in the same bit of the same byte), or two that
               // agree do
  disagree,    // no two agreed within the repetitions
  failed,      // the last read-out was not accepted, its repetitions spent or of no use
};

// The device's checksum is weak (a mean of bytes): it misses most flipped bits, so one reply that
// agrees with it proves little. A set-up counts when something independent agrees with it: a
// second read-out byte for byte, or the frame that was sent (the first read-out only). Read-outs
// go on until one does,
// within the repetitions (the second read-out is none, a third and every later one is); the
// device's set-up lands in the report when it counts. Every read-out is an attempt of the report.
Agreement read_agreeing(const RunContext &run, Line &line, DeviceReport &d, const char *name,
                        int32_t retries, const UploadFrame *sent) {
  int32_t left = retries;
  std::vector<UploadFrame> accepted;
  for (;;) {
    if (accepted.size() >= 2) {
      if (left <= 0) {
        d.status = "replies_disagree";
        d.exit_code = exit_code::no_answer;
        d.message = shown_port(d.port) +
                    ": die Antworten des Ger\xE4ts stimmen nicht \xFC"
                    "berein (" +
                    std::to_string(accepted.size()) +
                    " Auslesungen, keine zwei gleich); die Leitung verf\xE4lscht Bytes.";
        return Agreement::disagree;
      }
      --left;
    }
    MemoryForm memory{};
    init_memory_form(memory);
    const TransferOutcome outcome = exchange_repeating(run, line, d, name, false, memory, left);
    if (outcome.status != TransferStatus::accepted) {
      return Agreement::failed;
    }
    const bool is_sent = sent != nullptr && same_set_up(outcome.frame, *sent);
    const bool seen = std::any_of(accepted.begin(), accepted.end(), [&](const UploadFrame &f) {
      return same_set_up(f, outcome.frame);
    });
    // Once a read-out showed another set-up, one that equals the frame sent may be a corrupted
    // set-up's bit flipped back by the line: it needs a second one as well.
    if ((is_sent && accepted.empty()) || seen) {
      d.has_fields = true;
      d.fields = memory;
      d.device_frame = outcome.frame;
      return is_sent ? Agreement::equals_sent : Agreement::agreed;
    }
    accepted.push_back(outcome.frame);
  }
}

// Programs one device and, unless told not to, reads it back and compares it with what was sent.
// A read-back that shows (by two agreeing read-outs) that the device took something else is, on
// a real line, the line: the device's weak checksum let a corrupted frame through. The upload is
// repeated then, as for a checksum that differs, within the repetitions.
void program_one(const RunContext &run, DeviceReport &d, const FileSetUp &u, const Options &o) {
  Line line;
  int32_t uploads_left = o.retries;
  for (;;) {
    MemoryForm memory = u.loaded;
    const TransferOutcome sent =
        exchange_repeating(run, line, d, "program", true, memory, uploads_left);
    if (sent.status != TransferStatus::confirmed || !o.verify_after_program) {
      return;
    }
    const std::string confirmed = d.message;
    d.has_fields = false;
    const Agreement back = read_agreeing(run, line, d, "read-back", o.retries, &sent.frame);
    if (back == Agreement::disagree || back == Agreement::failed) {
      d.message = confirmed +
                  " Zur\xFC"
                  "cklesen zur Kontrolle: " +
                  (back == Agreement::failed ? outcome_text(d.attempts.back().outcome)
                                             : d.message.substr(d.message.find(": ") + 2));
      d.checksum = sent.checksum;
      d.device_checksum = sent.device_checksum;
      return;
    }
    d.checksum = sent.checksum;
    d.device_checksum = sent.device_checksum;
    if (back == Agreement::equals_sent) {
      d.status = transfer_status_name(TransferStatus::confirmed);
      d.message = confirmed + " Zur\xFC"
                              "ckgelesen: gleich.";
      return;
    }
    if (uploads_left > 0) {
      --uploads_left;
      continue;
    }
    d.differences = differences(sent.frame, u.as_sent, d.device_frame, d.fields);
    d.status = "different";
    d.exit_code = exit_code::refused;
    d.message = confirmed +
                " Zur\xFC"
                "ckgelesen: " +
                count_of_fields(d.differences.size()) + " vom Gesendeten ab.";
    return;
  }
}

// A stored port as --port takes it: COMn of any number in capitals, as the window shows it; a
// device's path and a port on a device server written rightly as written; "" for anything else.
std::string stored_port_taken(const std::string &stored) {
  if (looks_like_net_port(stored)) {
    return parse_net_port(stored).address ? stored : std::string();
  }
  if (is_com_name(stored)) {
    return text_upper(stored);
  }
  return stored.find_first_of("/\\") != std::string::npos ? stored : std::string();
}

// The port of a command that talks to one device: the one given, else the one stored in the first
// settings file found (find_settings_file), else COM1. A stored port is taken as written (COMn in
// capitals) when --port would take it; anything else stops the run as a
// usage error naming the file, the key and the value: on a rig another port may be another device.
bool port_of(const Options &o, RunReport &r, std::string &port) {
  if (!o.ports.empty()) {
    port = o.ports.front();
    return true;
  }
  const std::string path = find_settings_file();
  const std::string stored =
      path.empty() ? std::string() : read_profile_string("Kommunikation", "COM", path);
  if (stored.empty()) {
    port = port_names[0];
    return true;
  }
  port = stored_port_taken(stored);
  if (port.empty()) {
    set_run(r, exit_code::usage, "usage_error",
            shown(path) + ": [Kommunikation] COM=" + shown(stored) +
                ": keine Schnittstelle, die zaft1-cli nimmt (COMn, der Pfad eines Ger\xE4ts, "
                "rfc2217://RECHNER:PORT oder socket://RECHNER:PORT); nichts wurde gesendet.");
    return false;
  }
  if (o.trace) {
    print_error_line("# " + shown(port) + " aus " + shown(path));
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

// A device report for each port; with several, each line names its port.
void add_devices(RunContext &run, RunReport &r, const std::vector<std::string> &ports) {
  r.devices.resize(ports.size());
  for (size_t i = 0; i < ports.size(); ++i) {
    r.devices[i].port = ports[i];
  }
  run.name_ports = ports.size() > 1;
}

void command_program(RunContext run, const Options &o, RunReport &r) {
  FileSetUp u{};
  if (!prepare_upload(o, r, u, "; nichts wurde gesendet.")) {
    return;
  }
  std::string stored;
  if (o.ports.empty() && !port_of(o, r, stored)) {
    return;
  }
  const std::vector<std::string> ports = o.ports.empty() ? std::vector{stored} : o.ports;
  add_devices(run, r, ports);
  // One device a thread, each with its own form and buffers: the run takes about as long as one.
  struct Context {
    const RunContext *run;
    RunReport *report;
    const FileSetUp *upload;
    const Options *options;
  } context{&run, &r, &u, &o};
  run_side_by_side(
      ports.size(),
      [](void *c, size_t i) {
        const Context &ctx = *static_cast<Context *>(c);
        program_one(*ctx.run, ctx.report->devices[i], *ctx.upload, *ctx.options);
      },
      &context);
  sum_up_devices(r);
}

void command_read(const RunContext &run, const Options &o, RunReport &r) {
  const bool to_stdout = !o.output_given || o.output == "-";
  // A device or a pipe (-o /dev/null) is written as named, not given ".bmu".
  const bool to_stream = !to_stdout && names_stream(o.output);
  std::string path;
  // A file that cannot be made is known before anything is sent.
  if (!to_stdout) {
    path = to_stream ? o.output : full_path(ensure_pattern_extension(o.output));
    r.has_file = true;
    r.file = path;
    if (!to_stream && !pattern_file_can_be_written(path)) {
      // A folder, a device or a pipe in the way is named as such; otherwise the folder refuses.
      const PatternFileState state = inspect_pattern_file(path);
      const std::string reason = state == PatternFileState::not_a_regular_file
                                     ? pattern_file_state_text(state)
                                     : "Datei l\xE4sst sich hier nicht anlegen";
      set_run(r, exit_code::file, "file_error",
              shown(path) + ": " + reason + "; das Ger\xE4t wurde nicht gefragt.");
      return;
    }
  }
  std::string port;
  if (!port_of(o, r, port)) {
    return;
  }
  r.devices.resize(1);
  DeviceReport &d = r.devices.front();
  d.port = port;
  Line line;
  read_agreeing(run, line, d, "read", o.retries, nullptr);
  if (d.has_fields) {
    MemoryForm copy = d.fields;
    const ParameterForm form = memory_form(copy);
    if (to_stdout) {
      r.output_text = pattern_file_text(form);
    } else if (to_stream ? write_pattern_stream(form, path) : write_pattern_file(form, path)) {
      d.message = shown_port(d.port) + ": Bitmuster wurden vom Ger\xE4t geladen und in " +
                  shown(path) + " gespeichert.";
    } else {
      d.exit_code = exit_code::file;
      d.status = "file_error";
      d.message = shown(path) + (to_stream ? ": nimmt die Bitmuster nicht (ganz) an."
                                           : ": Datei l\xE4sst sich nicht schreiben; sie ist "
                                             "unver\xE4ndert.");
    }
  }
  sum_up_devices(r);
}

void command_verify(const RunContext &run, const Options &o, RunReport &r) {
  FileSetUp u{};
  if (!prepare_upload(o, r, u, "; das Ger\xE4t wurde nicht gefragt.")) {
    return;
  }
  std::string port;
  if (!port_of(o, r, port)) {
    return;
  }
  r.devices.resize(1);
  DeviceReport &d = r.devices.front();
  d.port = port;
  Line line;
  read_agreeing(run, line, d, "read", o.retries, nullptr);
  if (!d.has_fields) {
    sum_up_devices(r);
    return;
  }
  d.differences = differences(u.upload_frame, u.as_sent, d.device_frame, d.fields);
  if (d.differences.empty()) {
    d.status = "equal";
    d.message = shown_port(d.port) + ": Ger\xE4t stimmt mit " + shown(r.file) +
                " \xFC"
                "berein.";
  } else {
    d.status = "different";
    d.exit_code = exit_code::refused;
    d.message = shown_port(d.port) + ": " + count_of_fields(d.differences.size()) + " von " +
                shown(r.file) + " ab.";
  }
  sum_up_devices(r);
}

void command_show(const Options &o, RunReport &r) {
  FileSetUp u{};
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

std::string found_message(const DeviceReport &d, const TransferOutcome &o) {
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
    return d.message;
  case TransferStatus::checksum_mismatch:
  case TransferStatus::line_error:
  case TransferStatus::missing_end_mark:
  case TransferStatus::missing_begin_mark:
  case TransferStatus::missing_start_mark:
  case TransferStatus::marks_out_of_order:
  case TransferStatus::out_of_range:
  case TransferStatus::no_checksum_text:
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
  for (const std::string &port : candidates) {
    // The stable names under /dev/serial/by-id lead to devices listed by their own names too.
    const std::vector<std::string> identity = any_port_identities(port, o.net_timeout_ms);
    if (std::none_of(
            identities.begin(), identities.end(),
            [&](const std::vector<std::string> &seen) { return same_port(seen, identity); })) {
      identities.push_back(identity);
      ports.push_back(port);
    }
  }
  add_devices(run, r, ports);
  struct Context {
    const RunContext *run;
    RunReport *report;
  } context{&run, &r};
  run_side_by_side(
      ports.size(),
      [](void *c, size_t i) {
        const Context &ctx = *static_cast<Context *>(c);
        DeviceReport &d = ctx.report->devices[i];
        Line line;
        const TransferOutcome outcome = read_device(*ctx.run, line, d, "find");
        d.message = found_message(d, outcome);
      },
      &context);
  const size_t found = static_cast<size_t>(std::count_if(
      r.devices.begin(), r.devices.end(), [](const DeviceReport &d) { return d.has_fields; }));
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
  const RunContext run{LineOpener{any_port_opener.open, o.net_timeout_ms, o.net_latency_ms},
                       o.trace, LineClock::now(), false};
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
