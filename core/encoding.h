// Windows-1252, the texts' own encoding, to and from UTF-8, in which Linux shows text and takes
// names.
#pragma once

#include <string>

std::string cp1252_to_utf8(const std::string &text);
// A code point of the Basic Multilingual Plane in UTF-8, after OUT.
void append_utf8(std::string &out, char32_t u);
// The UTF-8 text in Windows-1252, or the text unchanged where it is not UTF-8 or holds a
// character that Windows-1252 lacks.
std::string utf8_to_cp1252(const std::string &text);
// The Unicode code point of a Windows-1252 byte (U+FFFD for the five bytes it leaves unused).
char32_t cp1252_to_unicode(unsigned char byte);
