/*
 * Turns Windows-1252 text into UTF-8 one byte at a time, first looking up each byte's code point,
 * then writing that as one to three bytes.
 */
#include "cli/console.h"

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

// Three bytes are the longest form needed, as no table entry exceeds 0xFFFD. Byte 0xE4 becomes C3
// A4; byte 0x80 maps to 0x20AC and becomes E2 82 AC.
std::string cp1252_to_utf8(const std::string &text) {
  std::string out;
  for (unsigned char c : text) {
    const char32_t u = cp1252_to_unicode(c);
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
  return out;
}
