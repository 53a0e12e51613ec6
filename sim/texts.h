// The simulator's words for its operator, by id: German, as the other programs speak, when the
// locale names German or no language, and English otherwise (texts_de.cpp, texts_en.cpp). Texts
// are Windows-1252 like every text of the house, shown as UTF-8 on the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/catalogue.h"
#include "core/language.h"

enum class SimText : uint16_t {
  help,
  usage_hint,
  option_without_value, // %1 option
  unknown_option,       // %1 option
  unknown_fault,        // %1 word
  fault_list_ignored,   // %1 what is wrong with it
  state_unwritable,     // %1 why
  no_terminal,          // %1 why
  no_link,              // %1 link, %2 why
  line_log_unwritable,  // %1 why
  log_unwritable,       // %1 why

  // The line log: one line for each setting the program left wrong.
  exchange_finding,    // %1 exchange, %2 what is wrong
  settings_unreadable, // %1 why
  not_9600_baud,
  not_8_data_bits,
  parity_on,
  two_stop_bits,
  rts_cts_on,
  xon_xoff_on,
  input_stripped,
  output_translated,
  input_translated,

  // Why a system call failed, where the system's words are not the user's.
  no_such_file,
  no_permission,
  not_a_link,
  a_folder,
  no_space,
  read_only,

  count
};

inline constexpr size_t sim_text_count = static_cast<size_t>(SimText::count);

extern const Catalogue german_sim_texts;
extern const Catalogue english_sim_texts;

// The language of the user's locale, for every later text; German until then.
void speak_users_language();
void speak(Language language);
// The text of the id with its placeholders filled in; text_of gives it as it stands.
std::string say(SimText id, std::initializer_list<TextArg> args);
const char *text_of(SimText id);

// "zaft1-sim: TEXT" on standard error.
void sim_error(const std::string &text);
// Why a system call failed, in the user's language for the failures a user meets (a missing
// folder, a file one may not write), the system's words otherwise.
std::string system_reason(int error);
// A name from the command line (UTF-8) as a text to show.
std::string shown_name(const std::string &name);
