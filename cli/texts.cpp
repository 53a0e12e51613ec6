/*
 * Keeps one language choice for the whole process: speak sets it, and later text_of and say calls
 * read it.
 */
#include "cli/texts.h"

namespace {

SpokenTexts spoken{&german_texts, &english_texts, nullptr, {}};

} // namespace

void speak(Language language) { speak_in(spoken, language); }

const char *text_of(Text id) { return spoken_text(spoken, static_cast<uint16_t>(id)); }

std::string say(Text id, std::initializer_list<TextArg> args) {
  return fill_text(text_of(id), args);
}
