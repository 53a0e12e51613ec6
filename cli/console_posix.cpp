/*
 * Carries the command line's Windows-1252 texts out as UTF-8 and brings arguments and system
 * messages back from it. Texts and raw bytes are flushed at each write, and a failed write to
 * standard output sets one flag that output_failed reports. Port failures are told by errno: known
 * codes get the program's own words, the others the system's.
 */
#include <cerrno>
#include <cstdio>

#include "cli/console.h"
#include "cli/port_texts.h"
#include "cli/texts.h"
#include "core/encoding.h"
#include "line/device_group.h"

namespace {

bool stdout_failed = false;

void put(std::FILE *stream, const std::string &text) {
  const std::string line = cp1252_to_utf8(text) + "\n";
  // Without the flush a full disk could go unnoticed, since fwrite may succeed by merely filling
  // the buffer.
  const bool ok =
      std::fwrite(line.data(), 1, line.size(), stream) == line.size() && std::fflush(stream) == 0;
  // The flag is never cleared by a later success, and a failure on standard error does not set it.
  stdout_failed = stdout_failed || (stream == stdout && !ok);
}

} // namespace

void print_line(const std::string &text) { put(stdout, text); }
void print_error_line(const std::string &text) { put(stderr, text); }

void print_bytes(const std::string &bytes) {
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                  std::fflush(stdout) == 0;
  stdout_failed = stdout_failed || !ok;
}

bool output_failed() { return stdout_failed; }

Language user_language() {
  return language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                            std::getenv("LANGUAGE"));
}

const char *const system_help_option = nullptr;

// Names come from a UTF-8 terminal.
std::string argument_text(const std::string &argument) { return utf8_to_cp1252(argument); }

// Relative names work as they are here.
std::string full_path(const std::string &name) { return name; }

std::string network_failure_reason(int32_t, const std::string &system_reason) {
  return argument_text(system_reason);
}

std::string port_failure_reason(const LineFailure &failure) {
  switch (failure.system_code) {
  case ENOENT:
  case ENODEV:
  case ENXIO:
    return text_of(Text::no_such_device);
  case EACCES:
  case EPERM:
    // The group's id is looked up only when it is known; otherwise an empty name goes in.
    return permission_text(failure.group.known ? group_name(failure.group.id) : std::string(),
                           failure.group.may_read_write);
  case EBUSY:
  case EWOULDBLOCK:
    return ""; // the busy port's own sentence says it all
  case ENOTTY:
    return text_of(Text::not_a_serial_port);
  case EIO:
    return text_of(Text::io_error);
  case EISDIR:
    return text_of(Text::a_folder);
  default:
    return argument_text(failure.system_reason);
  }
}
