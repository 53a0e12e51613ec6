/*
 * Writes Windows-1252 texts as UTF-16 to a console and as UTF-8 to a redirected stream, with CR LF
 * line ends either way. Raw bytes take a path of their own without conversion, and both paths
 * record a failed write to standard output through note. winsock2.h has to come before windows.h,
 * which can otherwise pull in the older winsock.h and clash with it.
 */
#include <winsock2.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli/console.h"
#include "cli/texts.h"
#include "core/encoding.h"

namespace {

bool stdout_failed = false;

void note(std::FILE *stream, bool ok) {
  stdout_failed = stdout_failed || (stream == stdout && !ok);
}

// A console shows UTF-16 whatever its code page; anything else gets UTF-8.
void put(DWORD which, std::FILE *stream, const std::string &text) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so it tells a console from a file or pipe; a
  // process without standard handles gets nullptr.
  if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode)) {
    std::wstring wide;
    // Unsigned, because a byte such as 0xFC would be negative as a signed char and convert
    // wrongly.
    for (unsigned char c : text) {
      if (c == '\n') {
        wide += L'\r';
      }
      wide += static_cast<wchar_t>(cp1252_to_unicode(c));
    }
    wide += L"\r\n";
    DWORD written = 0;
    note(stream,
         WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0);
    return;
  }
  std::string out;
  for (char c : cp1252_to_utf8(text)) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  out += "\r\n";
  // In text mode the C runtime would add a second CR, turning CR LF into CR CR LF.
  _setmode(_fileno(stream), _O_BINARY);
  note(stream,
       std::fwrite(out.data(), 1, out.size(), stream) == out.size() && std::fflush(stream) == 0);
}

} // namespace

void print_line(const std::string &text) { put(STD_OUTPUT_HANDLE, stdout, text); }
void print_error_line(const std::string &text) { put(STD_ERROR_HANDLE, stderr, text); }

void print_bytes(const std::string &bytes) {
  // Text mode would put a CR before each LF and so change the content.
  _setmode(_fileno(stdout), _O_BINARY);
  note(stdout, std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                   std::fflush(stdout) == 0);
}

bool output_failed() { return stdout_failed; }

// A console program speaks the language of the user's Windows.
Language user_language() {
  // Only the primary language is compared, so Austrian and Swiss German count as German too.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN ? Language::german
                                                                  : Language::english;
}

const char *const system_help_option = "/?";

// Arguments arrive in the ANSI code page, the program's own.
std::string argument_text(const std::string &argument) { return argument; }

std::string full_path(const std::string &name) {
  char path[MAX_PATH] = {};
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof path, path, nullptr);
  // On success n leaves out the closing null. If the buffer is too small, n is the size needed, so
  // both that and 0, a failure, fall back to the name as given.
  return n > 0 && n < sizeof path ? std::string(path, n) : name;
}

std::string port_failure_reason(const LineFailure &failure) { return failure.system_reason; }

std::string network_failure_reason(int32_t code, const std::string &) {
  Text id = Text::winsock_error;
  switch (code) {
  case WSAECONNREFUSED:
    id = Text::winsock_refused;
    break;
  case WSAETIMEDOUT:
    id = Text::winsock_timed_out;
    break;
  case WSAEHOSTUNREACH:
  case WSAENETUNREACH:
    id = Text::winsock_unreachable;
    break;
  case WSAHOST_NOT_FOUND:
  case WSANO_DATA:
    id = Text::winsock_name_not_found;
    break;
  default:
    break;
  }
  return say(id, {code});
}
