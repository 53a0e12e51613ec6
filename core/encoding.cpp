/*
 * Converts text between Windows-1252 and UTF-8, with one table serving both directions. Going out,
 * each byte becomes a code point and then one to three bytes. Coming back, each decoded code point
 * is looked up by trying the forward mapping, so the two directions cannot disagree.
 */
#include "core/encoding.h"

namespace {

// 0x80 to 0x9F; the others of 0xA0 to 0xFF are Latin-1's own.
constexpr char32_t high_control_range[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

char32_t cp1252_to_unicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    return high_control_range[byte - 0x80];
  }
  return byte;
}

// Three bytes reach only to U+FFFF. The euro sign, 0x20AC, becomes E2 82 AC.
void append_utf8(std::string &out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::string cp1252_to_utf8(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    append_utf8(out, cp1252_to_unicode(c));
  }
  return out;
}

std::string utf8_to_cp1252(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Continuation bytes and four-byte leads give 0; the length check keeps text[i + k] inside the
    // text.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    if (n == 0 || i + n > text.size()) {
      return text;
    }
    char32_t u = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
    for (size_t k = 1; k < n; ++k) {
      const auto f = static_cast<unsigned char>(text[i + k]);
      if ((f >> 6) != 2) {
        return text;
      }
      u = (u << 6) | (f & 0x3F);
    }
    i += n;
    int byte = -1;
    for (int b = 0; b < 256 && byte < 0; ++b) {
      // Five unused bytes map to U+FFFD, so without this exclusion a real U+FFFD would turn into
      // byte 0x81.
      if (cp1252_to_unicode(static_cast<unsigned char>(b)) == u && u != 0xFFFD) {
        byte = b;
      }
    }
    if (byte < 0) {
      return text;
    }
    out += static_cast<char>(byte);
  }
  return out;
}
