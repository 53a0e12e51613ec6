/*
 * Turns a SimText id into words in the language in force and brings them to standard error. The
 * texts all come from one shared state, spoken, which speak switches, so a switch changes every
 * later text_of and say. Texts stay Windows-1252 inside the program: system_reason and shown_name
 * convert what comes from outside, and sim_error converts the finished line to UTF-8 once, at the
 * end.
 */
#include "sim/texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/encoding.h"

namespace {

// Only the addresses of the two catalogues are taken here, so this does not depend on which file's
// globals are set up first.
SpokenTexts spoken{&german_sim_texts, &english_sim_texts, nullptr, {}};

} // namespace

void speak(Language language) { speak_in(spoken, language); }

// main calls this before it reads the options, so that --help and the complaint about a wrong
// option already come in the user's language.
void speak_users_language() { speak(language_of_environment()); }

const char *text_of(SimText id) { return spoken_text(spoken, static_cast<uint16_t>(id)); }

std::string say(SimText id, std::initializer_list<TextArg> args) {
  // The arguments fill the placeholders by position and must be Windows-1252 like the text around
  // them: for no_link, %1 is the link run through shown_name and %2 the words of system_reason.
  return fill_text(text_of(id), args);
}

void sim_error(const std::string &text) {
  // TEXT comes without a final line break, which is added here. It must be Windows-1252: a name
  // still in UTF-8 would be converted a second time and show as garbage, hence shown_name at the
  // callers.
  std::fputs(cp1252_to_utf8("zaft1-sim: " + text + "\n").c_str(), stderr);
}

// ERROR is passed in rather than read from errno here, so a caller has to hand over errno before
// another call can change it; write_state restores it after its unlink for that reason.
std::string system_reason(int error) {
  switch (error) {
  case ENOENT:
    return text_of(SimText::no_such_file);
  case EACCES:
  case EPERM:
    return text_of(SimText::no_permission);
  // make_link sets EEXIST itself when something other than a link stands at the path of --link, so
  // the text speaks of that case and not of a file that merely exists.
  case EEXIST:
    return text_of(SimText::not_a_link);
  case EISDIR:
    return text_of(SimText::a_folder);
  case ENOSPC:
    return text_of(SimText::no_space);
  case EROFS:
    return text_of(SimText::read_only);
  default:
    // The system's words are taken as UTF-8 and brought to Windows-1252, so that they can stand as
    // an argument inside a text and survive the conversion in sim_error.
    return utf8_to_cp1252(std::strerror(error));
  }
}

// For display only: files are opened under the name as it was given, since the converted bytes of
// a name with an umlaut would name another file.
std::string shown_name(const std::string &name) { return utf8_to_cp1252(name); }
