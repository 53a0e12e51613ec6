// Every text the operator reads in the window, its menus, boxes and dialogs, in Windows-1252.
#pragma once

namespace ui_text {

inline constexpr const char *window_title = " ZAFT-1";

// The controls, by ControlId: frames, labels and buttons.
inline constexpr const char *frame_presets = " Vorgaben ";
inline constexpr const char *labels[] = {
    "Startbedingung Kanal 1:",  "Startbedingung Kanal 2:", "Startbedingung Dauer:",
    "Verz\xF6gerung Kanal 1:",  "Verz\xF6gerung Kanal 2:", "Dauer '0' Kanal 1:",
    "Dauer '1' Kanal 1:",       "Dauer '0' Kanal 2:",      "Dauer '1' Kanal 2:",
    "Durchl\xE4ufe (0=endlos):"};
inline constexpr const char *frame_pattern_ch1 = " Bitmuster Kanal 1 ";
inline constexpr const char *frame_pattern_ch2 = " Bitmuster Kanal 2 ";
inline constexpr const char *program_button = "Programmieren";
inline constexpr const char *readout_button = "Auslesen";

// The menu bar.
inline constexpr const char *menu_patterns = "Bitmuster";
inline constexpr const char *menu_load = "Laden";
inline constexpr const char *menu_save = "Speichern";
inline constexpr const char *menu_quit = "Programm beenden";
inline constexpr const char *menu_port = "Schnittstelle";

// The boxes after an exchange with the device. Texts shown with an icon end in five spaces.
inline constexpr const char *info_title = "Info";
inline constexpr const char *upload_confirmed = "Bitmuster wurden auf das Ger\xE4t geladen !     ";
inline constexpr const char *readout_accepted = "Bitmuster wurden vom Ger\xE4t geladen !     ";
inline constexpr const char *error_missing_end_mark = "Fehler (3)";
inline constexpr const char *error_missing_begin_mark = "Fehler (2)";
inline constexpr const char *error_missing_start_mark = "Fehler (1)";
inline constexpr const char *error_faulty = "Fehler";
inline constexpr const char *incomplete = "Daten unvollst\xE4ndig!";
inline constexpr const char *faulty = "Daten fehlerhaft!";

// Pattern files.
inline constexpr const char *save_title = "Bitmuster speichern";
inline constexpr const char *load_title = "Bitmuster laden";
inline constexpr const char *pattern_filter = "Bitmuster-Datei (*.bmu)|*.bmu";
inline constexpr const char *save_failed_title = "FEHLER";
inline constexpr const char *save_failed = "Bitmuster konnte nicht gespeichert werden !     ";

} // namespace ui_text
