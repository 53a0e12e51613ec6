#include "cli/texts.h"

namespace {

// The language spoken, and its texts unpacked; nothing until the first text is asked for.
const Catalogue *spoken = nullptr;
std::string spoken_texts;

} // namespace

void speak(Language language) {
  spoken = language == Language::german ? &german_texts : &english_texts;
  spoken_texts = unpack_catalogue(*spoken);
}

const char *text_of(Text id) {
  if (spoken == nullptr) {
    speak(Language::german);
  }
  return spoken_texts.data() + spoken->starts[static_cast<uint16_t>(id)];
}

std::string say(Text id, std::initializer_list<TextArg> args) {
  return fill_text(text_of(id), args);
}
