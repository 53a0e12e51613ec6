// What a run of the command line found: one record for every command, from which the output is
// made in text (results on standard output, failures on standard error) or as one JSON object
// of the same shape for every command, usage and file errors included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/form.h"
#include "device/transfer.h"
#include "engine/device_run.h"
#include "files/pattern_check.h"

namespace exit_code {
inline constexpr int done = 0;
inline constexpr int refused = 1;
inline constexpr int no_answer = 2;
inline constexpr int port = 3;
inline constexpr int file = 4;
inline constexpr int usage = 64;
} // namespace exit_code

// A device of the run: what the engine found, and the command line's verdict on it.
struct DeviceReport {
  DeviceRun run;
  const char *status; // the outcome's name, or "file_error" when its file could not be written
  int exit_code;
  std::string message; // one line in the user's language, beginning with the port
  bool has_file;
  std::string file; // read with several ports: the device's own file
};

// What a file would send: the values as the device would receive them, the checksum, the bytes.
struct UploadReport {
  MemoryForm fields;
  int32_t checksum;
  std::string frame; // the bytes, as they go out
};

struct RunReport {
  std::string command; // as given, "" when none was
  int exit_code;
  std::string status;  // a transfer status's name, or one of the run's own (see report.cpp)
  std::string message; // in the user's language
  bool has_file;
  std::string file;
  std::vector<PatternFinding> findings;
  std::vector<DeviceReport> devices;
  bool has_upload;
  UploadReport upload;
  bool has_ports;
  std::vector<std::string> ports;
  std::string output_text; // read without -o: the pattern file for standard output
  std::string usage;       // after a usage error: how the command is called
};

RunReport new_report(const std::string &command);
// The exit code of a transfer status, and of a device's run.
int code_of(TransferStatus status);
int device_exit_code(const DeviceRun &run);
// The checksums a device's report gives: the upload's for a device programmed, else the last
// exchange's.
const TransferOutcome &reported_exchange(const DeviceRun &run);
// What became of an exchange, in words, and the same after the port's name.
std::string outcome_text(const TransferOutcome &outcome);
std::string describe(const std::string &port, const TransferOutcome &outcome);
// A field's label as the command line shows it, and its name in JSON.
const char *field_label(ControlId id);
const char *field_json_name(ControlId id);
// A name (file or port) as given, as a Windows-1252 text for messages.
std::string shown(const std::string &argument);
// A port as given; natively a COM name with the device it stands for: "COM9 (/dev/ttyS8)".
std::string shown_port(const std::string &port);
std::string hex_bytes(const uint8_t *bytes, int32_t count, const char *separator);

void print_report(const RunReport &report, bool json);
// An attempt's trace, on standard error once the attempt has ended.
void print_trace(const LineTrace &log, const std::string &port, bool name_port,
                 const char *exchange, size_t attempt);
