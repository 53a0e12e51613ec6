#include "cli/report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/console.h"
#include "cli/file_texts.h"
#include "cli/json_writer.h"
#include "cli/line_texts.h"
#include "cli/texts.h"
#include "core/fields.h"
#include "core/text.h"
#include "line/port_name.h"

// The run's status is the transfer status of its device (the worst of several, by exit code),
// or one of the run's own: "usage_error", "file_error" (a file that cannot be read or written),
// "file_findings" (values that cannot be sent as the file says), "shown" (show), "listed"
// (ports), "found" and "not_found" (find), "equal" and "different" (verify), "help" and
// "version".

namespace {

// A form's fields: numbers as JSON numbers where the text is a number's own, patterns as texts.
void fields_json(JsonWriter &w, const MemoryForm &memory) {
  // A form made by memory_form can write into its memory, so the const record is copied and the
  // form is laid over the copy.
  MemoryForm copy = memory;
  const ParameterForm form = memory_form(copy);
  json_begin_object(w);
  for (const SetUpField &f : set_up_fields) {
    json_key(w, f.json_name);
    const std::string text = get_field_text(form, f.id);
    // The text counts as a number only if it survives the way to an integer and back unchanged:
    // "50" becomes 50, while "007" or an empty field stays a string. Patterns are left out of the
    // test, since "101" would pass it and turn into the number one hundred and one.
    if (!is_pattern_field(f.id) && !text.empty() && text == int_to_text(text_to_int(text))) {
      json_number(w, text_to_int(text));
    } else {
      json_string(w, text);
    }
  }
  json_end_object(w);
}

void outcome_json(JsonWriter &w, const Attempt &a) {
  json_begin_object(w);
  json_text_member(w, "exchange", exchange_name(a.exchange));
  json_text_member(w, "status", transfer_status_name(a.outcome.status));
  json_number_member(w, "checksum", a.outcome.checksum);
  json_number_member(w, "device_checksum", a.outcome.device_checksum);
  json_end_object(w);
}

void device_json(JsonWriter &w, const DeviceReport &d) {
  const DeviceRun &run = d.run;
  const TransferOutcome &sums = reported_exchange(run);
  json_begin_object(w);
  json_text_member(w, "port", shown(run.port));
  json_text_member(w, "status", d.status);
  json_number_member(w, "exit_code", d.exit_code);
  json_text_member(w, "message", d.message);
  json_key(w, "attempts");
  json_begin_array(w);
  for (const Attempt &a : run.attempts) {
    outcome_json(w, a);
  }
  json_end_array(w);
  json_number_member(w, "checksum", sums.checksum);
  json_number_member(w, "device_checksum", sums.device_checksum);
  json_key(w, "fields");
  if (run.has_set_up) {
    fields_json(w, run.set_up);
  } else {
    json_null(w);
  }
  json_key(w, "differences");
  json_begin_array(w);
  for (const Difference &diff : run.differences) {
    json_begin_object(w);
    json_text_member(w, "field", field_json_name(diff.field));
    json_text_member(w, "label", field_label(diff.field));
    json_text_member(w, "expected", diff.expected);
    json_text_member(w, "found", diff.found);
    json_end_object(w);
  }
  json_end_array(w);
  json_text_or_null_member(w, "file", d.has_file, shown(d.file));
  json_end_object(w);
}

void findings_json(JsonWriter &w, const RunReport &r) {
  json_begin_array(w);
  for (const PatternFinding &f : r.findings) {
    json_begin_object(w);
    json_text_member(w, "section", f.section);
    json_text_member(w, "key", f.key);
    json_text_member(w, "text", f.text);
    json_text_member(w, "problem", finding_problem_text(f));
    json_text_member(w, "window_sends", finding_window_sends_text(f));
    json_text_member(w, "message", finding_text(f));
    json_text_member(w, "code", finding_problem_name(f.problem));
    json_end_object(w);
  }
  json_end_array(w);
}

// Builds the whole document before printing it in a single call, so no half object reaches
// standard output. The usage line and output_text have no member here; they belong to the text
// output.
void print_json(const RunReport &r) {
  JsonWriter w{};
  json_begin_object(w);
  json_text_or_null_member(w, "command", !r.command.empty(), shown(r.command));
  json_number_member(w, "exit_code", r.exit_code);
  json_text_member(w, "status", r.status);
  json_text_member(w, "message", r.message);
  json_text_or_null_member(w, "file", r.has_file, shown(r.file));
  json_key(w, "findings");
  findings_json(w, r);
  json_key(w, "upload");
  if (r.has_upload) {
    json_begin_object(w);
    json_key(w, "fields");
    fields_json(w, r.upload.fields);
    json_number_member(w, "checksum", r.upload.checksum);
    // The frame is held as char, which may be signed. Viewed as uint8_t, a byte such as 0xE4 gives
    // the digit indexes 14 and 4; as a negative char its shift would index before the digit table.
    // The empty separator makes one unbroken string of hex digits.
    json_text_member(w, "frame",
                     hex_bytes(reinterpret_cast<const uint8_t *>(r.upload.frame.data()),
                               static_cast<int32_t>(r.upload.frame.size()), ""));
    json_end_object(w);
  } else {
    json_null(w);
  }
  json_key(w, "ports");
  // Null means that the run did not ask for ports, an empty array that it asked and found none.
  if (r.has_ports) {
    json_begin_array(w);
    for (const std::string &p : r.ports) {
      json_string(w, p);
    }
    json_end_array(w);
  } else {
    json_null(w);
  }
  json_key(w, "devices");
  json_begin_array(w);
  for (const DeviceReport &d : r.devices) {
    device_json(w, d);
  }
  json_end_array(w);
  json_end_object(w);
  print_line(json_document(w));
}

// Pads with spaces on the right and never cuts, so a label longer than the width pushes its value
// along. The width counts bytes, which equals columns because the texts are Windows-1252 with one
// byte per character.
std::string padded(const std::string &label, size_t width) {
  std::string text = label;
  if (text.size() < width) {
    text.resize(width, ' ');
  }
  return text;
}

void print_upload(const RunReport &r) {
  print_line(shown(r.file));
  MemoryForm copy = r.upload.fields;
  const ParameterForm form = memory_form(copy);
  // The values in one column, 26 wide or wider where a language's labels are longer.
  size_t width = 26;
  for (const SetUpField &f : set_up_fields) {
    width = std::max(width, std::strlen(field_label(f.id)) + 2);
  }
  for (const SetUpField &f : set_up_fields) {
    print_line("  " + padded(std::string(field_label(f.id)) + ":", width) +
               get_field_text(form, f.id));
  }
  print_line("  " + padded(text_of(Text::checksum_label), width) +
             std::to_string(r.upload.checksum));
  const auto *bytes = reinterpret_cast<const uint8_t *>(r.upload.frame.data());
  const auto size = static_cast<int32_t>(r.upload.frame.size());
  print_line("  " + say(Text::frame_heading, {size}));
  for (int32_t at = 0; at < size; at += 32) {
    print_line("    " + hex_bytes(bytes + at, size - at < 32 ? size - at : 32, " "));
  }
}

void print_text(const RunReport &r) {
  for (const PatternFinding &f : r.findings) {
    print_error_line(shown(r.file) + ": " + finding_text(f));
  }
  // The values that would go out are show's result; the other commands only send them.
  if (r.has_upload && r.command == "show") {
    print_upload(r);
  }
  for (const std::string &p : r.ports) {
    print_line(p);
  }
  const bool verify = r.command == "verify";
  const bool find = r.command == "find";
  for (const DeviceReport &d : r.devices) {
    // A difference is verify's result, and every port's answer is find's, but for a port that
    // could not be used; after an upload a difference is a failure.
    const bool unusable =
        d.exit_code == exit_code::port || d.run.outcome == RunOutcome::line_failed;
    const bool result = d.exit_code == exit_code::done || (find && !unusable) ||
                        (verify && d.run.outcome == RunOutcome::different);
    // A read whose set-up goes to standard output leaves nothing else there.
    if (!(result && !r.output_text.empty())) {
      (result ? print_line : print_error_line)(d.message);
    }
    for (const Difference &diff : d.run.differences) {
      const char *empty = text_of(Text::empty_value);
      const std::string line =
          say(Text::difference,
              {field_label(diff.field), diff.expected.empty() ? empty : diff.expected.c_str(),
               diff.found.empty() ? empty : diff.found.c_str()});
      (result ? print_line : print_error_line)(line);
    }
  }
  if (!r.output_text.empty()) {
    print_bytes(r.output_text);
  }
  // The run's own line where its devices and lists do not already say it all.
  if (find && (r.status == "found" || r.status == "not_found")) {
    print_line(r.message);
  } else if (r.devices.empty() && !r.has_ports && r.exit_code != exit_code::done) {
    print_error_line("zaft1-cli: " + r.message);
    if (!r.usage.empty()) {
      print_error_line(r.usage);
    }
  }
}

// Milliseconds with one decimal, right-aligned in ten places. Written out by hand: the printf
// family would bring mingw-w64's whole formatter with it, floating point and all, into
// zaft1-cli.exe.
std::string trace_time(double milliseconds) {
  const int64_t tenths = milliseconds > 0 ? static_cast<int64_t>(milliseconds * 10 + 0.5) : 0;
  std::string text;
  append_decimal(text, tenths / 10);
  text += '.';
  append_decimal(text, tenths % 10);
  return std::string(text.size() < 10 ? 10 - text.size() : 0, ' ') + text;
}

} // namespace

// The empty braces set the numbers to 0 and the flags to false, so a new report has exit code 0
// and no upload, file or ports until the command says otherwise.
RunReport new_report(const std::string &command) {
  RunReport r{};
  r.command = command;
  return r;
}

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
  case TransferStatus::line_error:
  case TransferStatus::no_checksum_text:
  case TransferStatus::garbled_reply:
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

int device_exit_code(const DeviceRun &run) {
  const TransferStatus last =
      run.attempts.empty() ? TransferStatus::no_reply : run.attempts.back().outcome.status;
  switch (run.outcome) {
  case RunOutcome::equal:
    return exit_code::done;
  case RunOutcome::different:
    return exit_code::refused;
  case RunOutcome::replies_disagree:
    return exit_code::no_answer;
  case RunOutcome::line_failed:
    // Also when the port did not open again after it: the line failed, not the port.
    return exit_code::no_answer;
  case RunOutcome::checksum_mismatch:
    // A read-out whose checksum never agreed is no answer: the device computes its checksum over
    // what it holds, so the line corrupted the reply, and exit 1 would tell a rig that the device
    // differs. An upload's checksum that differs is the device refusing what reached it.
    return run.attempts.back().exchange == Exchange::program ? exit_code::refused
                                                             : exit_code::no_answer;
  case RunOutcome::port_not_opened:
  case RunOutcome::port_busy:
  case RunOutcome::no_reply:
  case RunOutcome::line_error:
  case RunOutcome::pattern_does_not_fit:
  case RunOutcome::no_checksum_text:
  case RunOutcome::garbled_reply:
  case RunOutcome::not_completed:
  case RunOutcome::confirmed:
  case RunOutcome::missing_end_mark:
  case RunOutcome::missing_begin_mark:
  case RunOutcome::missing_start_mark:
  case RunOutcome::marks_out_of_order:
  case RunOutcome::out_of_range:
  case RunOutcome::accepted:
    break;
  }
  return code_of(last);
}

const TransferOutcome &reported_exchange(const DeviceRun &run) {
  // Every device's run has made one exchange at least.
  return run.uploaded ? run.upload : run.attempts.back().outcome;
}

std::string shown(const std::string &argument) { return argument_text(argument); }

// A COM name natively names the device it stands for: "COM9 (/dev/ttyS8)".
std::string shown_port(const std::string &port) {
  const std::string device = port_device_path(port);
  const bool own_name = device.empty() || device == port || device.rfind("\\\\.\\", 0) == 0;
  return own_name ? shown(port) : shown(port) + " (" + shown(device) + ")";
}

std::string outcome_text(const TransferOutcome &o) {
  std::string why; // %3
  Text id = Text::outcome_no_reply;
  switch (o.status) {
  case TransferStatus::confirmed:
    id = Text::outcome_confirmed;
    break;
  case TransferStatus::accepted:
    id = Text::outcome_accepted;
    break;
  case TransferStatus::port_not_opened:
    id = Text::outcome_port_not_opened;
    why = line_failure_text(o.failure);
    break;
  case TransferStatus::port_busy:
    // A local port's reason is the sentence itself; a device server's says what it answered.
    why = line_failure_text(o.failure);
    id = why.empty() ? Text::outcome_port_busy : Text::outcome_port_busy_because;
    break;
  case TransferStatus::line_failed:
    id = Text::outcome_line_failed;
    why = line_failure_text(o.failure);
    why = why.empty() ? text_of(Text::line_failed_without_facts) : why;
    break;
  case TransferStatus::no_reply:
    id = Text::outcome_no_reply;
    break;
  case TransferStatus::line_error:
    id = Text::outcome_line_error;
    break;
  case TransferStatus::checksum_mismatch:
    id = Text::outcome_checksum_mismatch;
    break;
  case TransferStatus::pattern_does_not_fit:
    id = Text::outcome_pattern_does_not_fit;
    break;
  case TransferStatus::no_checksum_text:
    id = Text::outcome_no_checksum_text;
    break;
  case TransferStatus::garbled_reply:
    id = Text::outcome_garbled_reply;
    break;
  case TransferStatus::not_completed:
    id = Text::outcome_not_completed;
    break;
  case TransferStatus::missing_end_mark:
    id = Text::outcome_missing_end_mark;
    break;
  case TransferStatus::missing_begin_mark:
    id = Text::outcome_missing_begin_mark;
    break;
  case TransferStatus::missing_start_mark:
    id = Text::outcome_missing_start_mark;
    break;
  case TransferStatus::marks_out_of_order:
    id = Text::outcome_marks_out_of_order;
    break;
  case TransferStatus::out_of_range:
    id = Text::outcome_out_of_range;
    break;
  }
  return say(id, {o.checksum, o.device_checksum, why});
}

std::string describe(const std::string &port, const TransferOutcome &o) {
  return shown_port(port) + ": " + outcome_text(o);
}

const char *field_label(ControlId id) { return is_field(id) ? text_of(field_label_text(id)) : ""; }

const char *field_json_name(ControlId id) { return set_up_field(id).json_name; }

// The separator goes between bytes, not after the last: 0x0A and 0xFF with a blank give "0A FF". A
// count of zero gives an empty text and leaves the pointer unread.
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

void print_report(const RunReport &report, bool json) {
  if (json) {
    print_json(report);
  } else {
    print_text(report);
  }
}

// A line naming the attempt, then time, direction and bytes in hex, 32 a line; a note in words.
// Each line names the port when several devices run side by side.
void print_trace(const LineTrace &log, const std::string &port, bool name_port,
                 const char *exchange, size_t attempt) {
  const std::string port_head = name_port ? shown(port) + " " : "";
  std::string lines = say(Text::attempt_heading, {shown(port), exchange, attempt});
  for (int32_t i = 0; i < log.entry_count; ++i) {
    const LineTraceEntry &e = log.entries[static_cast<size_t>(i)];
    const char *direction = e.direction == TraceDirection::written ? ">>"
                            : e.direction == TraceDirection::read  ? "<<"
                                                                   : "--";
    const std::string head = port_head + trace_time(e.milliseconds) + " ms " + direction + " ";
    for (int32_t at = 0; at < e.count; at += 32) {
      const int32_t n = e.count - at < 32 ? e.count - at : 32;
      lines += "\n" + (at == 0 ? head : std::string(head.size(), ' ')) +
               hex_bytes(log.bytes.data() + e.offset + at, n, " ");
    }
    if (e.direction == TraceDirection::note) {
      lines += "\n" + head + trace_note_text(e.note, e.note_value);
    }
  }
  if (log.lost_bytes > 0) {
    lines += "\n" + port_head + say(Text::bytes_not_traced, {log.lost_bytes});
  }
  // One write, so that the traces of devices side by side do not interleave.
  print_error_line(lines);
}
