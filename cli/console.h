// What the command line needs of its system: text out in a form the terminal shows, and raw bytes
// out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/language.h"
#include "line/line.h"

// Texts are Windows-1252. They reach a Windows console as its own characters and everything
// else (a UTF-8 terminal, a pipe, a file) as UTF-8, so that umlauts show correctly wherever the
// output goes. Lines, a text's inner ones too, end as the system's text files do.
void print_line(const std::string &text);
void print_error_line(const std::string &text);
// Bytes to standard output exactly as they are (a pattern file's content).
void print_bytes(const std::string &bytes);
// True once anything written to standard output failed (a full disk, a closed pipe).
bool output_failed();

// The system's own way to ask a program for help besides --help and -h: "/?" on Windows;
// nullptr elsewhere, where "/?" is a path.
extern const char *const system_help_option;

// A command-line argument (a file name, a port) as a Windows-1252 text to show in messages. The
// argument itself stays as given for opening files: on Linux it is UTF-8.
std::string argument_text(const std::string &argument);

// The file's full path: the profile functions look for a bare name in the Windows folder, not
// in the working folder where the operator means it.
std::string full_path(const std::string &name);

// The user's language: natively the locale's, as gettext programs read it; on Windows the
// language of the user's display.
Language user_language();

// Why a port did not open, for the operator: natively the common reasons in the user's language
// (where access is denied, with the device's group), the system's words otherwise; on Windows
// the system's words, which are in the system's language already.
std::string port_failure_reason(const LineFailure &failure);
// Why a connection to a device server failed: natively the system's words; on Windows the common
// Winsock errors in the user's language, for Winsock has no words of its own for them.
std::string network_failure_reason(int32_t code, const std::string &system_reason);
