#include "core/catalogue.h"

namespace {

bool placeholder_digit(char c) { return c >= '1' && c <= '9'; }

} // namespace

// Written out by hand: the formatter of the printf family is large on Windows.
void append_decimal(std::string &out, int64_t n) {
  char digits[24];
  size_t at = sizeof digits;
  uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) {
    digits[--at] = '-';
  }
  out.append(digits + at, sizeof digits - at);
}

std::string fill_text(const char *text, std::initializer_list<TextArg> args) {
  std::string out;
  for (const char *c = text; *c != 0; ++c) {
    if (*c != '%') {
      out += *c;
    } else if (c[1] == '%') {
      out += '%';
      ++c;
    } else if (placeholder_digit(c[1])) {
      const size_t n = static_cast<size_t>(c[1] - '1');
      if (n < args.size()) {
        const TextArg &a = args.begin()[n];
        if (a.text != nullptr) {
          out.append(a.text, a.size);
        } else {
          append_decimal(out, a.number);
        }
      }
      ++c;
    } else {
      out += '%';
    }
  }
  return out;
}

uint32_t placeholders_of(const char *text) {
  uint32_t found = 0;
  for (const char *c = text; *c != 0; ++c) {
    if (*c == '%' && c[1] == '%') {
      ++c;
    } else if (*c == '%' && placeholder_digit(c[1])) {
      found |= 1u << (c[1] - '0');
      ++c;
    }
  }
  return found;
}

std::string unpack_catalogue(const Catalogue &catalogue) {
  using namespace catalogue_packing;
  std::string texts;
  texts.reserve(catalogue.size);
  const uint8_t *in = catalogue.squeezed;
  const uint8_t *end = in + catalogue.squeezed_size;
  while (in < end) {
    const uint8_t b = *in++;
    if (!is_copy_mark(b)) {
      texts += static_cast<char>(b);
      continue;
    }
    size_t distance = *in++;
    if (distance >= nearest_far_copy) {
      distance = (distance & 0x7F) << 8 | *in++;
    }
    // Byte by byte: a copy may overlap what it makes.
    for (size_t n = copy_length(b); n > 0; --n) {
      texts += texts[texts.size() - distance];
    }
  }
  return texts;
}

void speak_in(SpokenTexts &spoken, Language language) {
  spoken.chosen = language == Language::german ? spoken.german : spoken.english;
  spoken.texts = unpack_catalogue(*spoken.chosen);
}

const char *spoken_text(SpokenTexts &spoken, uint16_t id) {
  if (spoken.chosen == nullptr) {
    speak_in(spoken, Language::german);
  }
  return spoken.texts.data() + spoken.chosen->starts[id];
}
