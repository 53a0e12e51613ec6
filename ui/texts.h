// Every text the operator reads in the window, its menus, boxes and dialogs, in Windows-1252,
// but for the fields' labels, which the command line shares: those are core's (core/fields.h).
#pragma once

namespace ui_text {

inline constexpr const char *window_title = " ZAFT-1";

// The controls' own texts. A label shows its field's label with a colon, a pattern's frame with a
// blank on either side.
inline constexpr const char *frame_presets = " Vorgaben ";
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
// When the device's replies tell against the set-up: the device's checksum misses most flipped
// bits, so a press counts only when a second reply agrees.
inline constexpr const char *error_title = "Fehler";
inline constexpr const char *replies_disagree_read =
    "Die Antworten des Ger\xE4ts stimmen nicht \xFC"
    "berein. Leitung pr\xFC"
    "fen und erneut auslesen.     ";
inline constexpr const char *replies_disagree_program =
    "Die Antworten des Ger\xE4ts stimmen nicht \xFC"
    "berein. Leitung pr\xFC"
    "fen und erneut programmieren.     ";
inline constexpr const char *device_holds_other = "Das Ger\xE4t hat andere Bitmuster \xFC"
                                                  "bernommen als gesendet. Leitung pr\xFC"
                                                  "fen und erneut programmieren.     ";
inline constexpr const char *read_back_failed =
    "Das Ger\xE4t hat die Bitmuster best\xE4tigt, aber das Zur\xFC"
    "cklesen zur Kontrolle ist fehlgeschlagen. Leitung pr\xFC"
    "fen und erneut programmieren.     ";

// Pattern files.
inline constexpr const char *save_title = "Bitmuster speichern";
inline constexpr const char *load_title = "Bitmuster laden";
inline constexpr const char *pattern_filter = "Bitmuster-Datei (*.bmu)|*.bmu";
inline constexpr const char *save_failed_title = "FEHLER";
inline constexpr const char *save_failed = "Bitmuster konnte nicht gespeichert werden !     ";

} // namespace ui_text
