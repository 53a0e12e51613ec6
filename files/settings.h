// The settings file "zaft1.ini" beside the program: the window's position and the serial port.
// Read and written here as data; the window applies them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
// Where the command line looks for its settings, in this order: the file beside the program
// (the window's, and on Linux a folder used as a portable installation), then natively the
// user's ($XDG_CONFIG_HOME/zaft1/zaft1.ini, with ~/.config when the variable is unset or empty)
// and the machine's (/etc/zaft1/zaft1.ini).
std::vector<std::string> settings_search_paths();
// The first of them that is a file; "" when none is.
std::string find_settings_file();

// The stored position (0 for a missing value) and port: the stored name in capitals when it is
// one of port_names, otherwise "COM1".
AppSettings read_settings(const std::string &path);
// Stores X, Y and COM, in this order, through the profile writer.
void write_settings(const std::string &path, const AppSettings &settings);
