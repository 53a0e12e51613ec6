/*
 * Finds the first settings file in the platform's search order and carries position and port
 * between a file and AppSettings through the profile functions.
 */
#include "files/settings.h"

#include "core/text.h"
#include "files/profile.h"

std::string settings_path() { return program_directory() + settings_file_name; }

SettingsLookup find_settings_file() {
  for (const std::string &path : settings_search_paths()) {
    const FileAccess access = settings_file_access(path);
    // Any result but missing ends the search, so a file that cannot be used still hides later
    // ones.
    if (access != FileAccess::missing) {
      return SettingsLookup{path, access};
    }
  }
  return SettingsLookup{std::string(), FileAccess::missing};
}

AppSettings read_settings(const std::string &path) {
  AppSettings settings{};
  settings.x = text_to_int(read_profile_string("Fenster", "X", path));
  settings.y = text_to_int(read_profile_string("Fenster", "Y", path));
  settings.port = text_upper(read_profile_string("Kommunikation", "COM", path));
  for (const char *name : port_names) {
    if (settings.port == name) {
      return settings;
    }
  }
  // A missing or unlisted port falls back to the first known name.
  settings.port = port_names[0];
  return settings;
}

void write_settings(const std::string &path, const AppSettings &settings) {
  write_profile_string("Fenster", "X", int_to_text(settings.x), path);
  write_profile_string("Fenster", "Y", int_to_text(settings.y), path);
  // A blank port deletes the key.
  write_profile_string("Kommunikation", "COM", settings.port, path);
}
