// The settings file "zaft1.ini" beside the program: the window's position and the serial port.
// Read and written here as data; the window applies them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/file_access.h"

inline constexpr const char *settings_file_name = "zaft1.ini";
// The ports the operator chooses among.
inline constexpr std::array<const char *, 4> port_names = {"COM1", "COM2", "COM3", "COM4"};

struct AppSettings {
  int32_t x; // the window's outer left edge, in screen pixels
  int32_t y; // its outer top edge
  std::string port;
};

// The directory of the program's own file, ending in its separator (a backslash on Windows).
std::string program_directory();
// program_directory() followed by the settings file's name.
std::string settings_path();
// Where the command line looks for its settings, in this order: on Windows the file beside the
// program, the window's; natively settings_search_order for this program and its environment.
std::vector<std::string> settings_search_paths();
// Natively only, the order for a program in program_dir (ending in "/"): the file beside it when
// that is a folder a user unpacked (a portable installation), then the user's
// (config_home/zaft1/zaft1.ini, else home/.config/zaft1/zaft1.ini; either only when absolute:
// a relative one would mean another file in every working folder), then the one beside a
// program installed in a system folder such as /usr/bin, then the machine's
// (/etc/zaft1/zaft1.ini). nullptr stands for an unset variable.
std::vector<std::string> settings_search_order(const std::string &program_dir,
                                               const char *config_home, const char *home);

// A settings file holds a few lines; anything larger is refused unread.
inline constexpr int32_t max_settings_file_size = 64 * 1024;

// The settings file that a run uses: the first of settings_search_paths() that exists.
struct SettingsLookup {
  std::string path;  // "" when none exists
  FileAccess access; // readable, or why the file that is there cannot be used; missing for none
};
SettingsLookup find_settings_file();
// What a path holds as a settings file: missing when neither it nor its folder exists (a file in
// the folder's place included), else what file_access finds.
FileAccess settings_file_access(const std::string &path);

// The stored position (0 for a missing value) and port: the stored name in capitals when it is
// one of port_names, otherwise "COM1".
AppSettings read_settings(const std::string &path);
// Stores X, Y and COM, in this order, through the profile writer.
void write_settings(const std::string &path, const AppSettings &settings);
