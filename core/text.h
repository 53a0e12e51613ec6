// Text rules of the program: how texts become signed 32-bit integers and back, and the small
// set of text operations the other subsystems rely on. Texts are byte strings in Windows-1252;
// a text ends at its first zero byte. Positions start at 1, every bound is clamped, nothing fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Leading blanks and tabs, one optional sign, an optional "$" (hex) or "%" (binary) prefix, then
// digits of that base up to the first non-digit. Wraps modulo 2^32; no digits give 0.
int32_t text_to_int(const std::string &text);
// The value only when text_to_int reads the whole text and need not wrap: blanks and tabs around
// it, one optional sign, an optional "$" or "%", at least one digit of that base, nothing else,
// and a true value from -2147483648 to 2147483647. Where it gives a value, text_to_int gives the
// same.
std::optional<int32_t> text_to_int_exact(const std::string &text);
// Shortest decimal text, "-" for negatives.
std::string int_to_text(int32_t value);
// "0" to "9": the digits of a decimal number. No other byte counts, whatever a locale says of
// the superscripts 0xB2, 0xB3 and 0xB9.
constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

int32_t text_length(const std::string &t);
std::string text_mid(const std::string &t, int32_t start, int32_t n);
std::string text_left(const std::string &t, int32_t n);
std::string text_right(const std::string &t, int32_t n);
// Removes spaces (byte 32 only) from both ends.
std::string text_trim(const std::string &t);
// 1-based position of the first occurrence at or after start, 0 when none.
int32_t text_find(const std::string &t, const std::string &part, int32_t start);
std::string text_replace(const std::string &t, const std::string &a, const std::string &b);
// Case change of A-Z and the Latin-1 letters 0xC0-0xDE / 0xE0-0xFF.
std::string text_lower(const std::string &t);
std::string text_upper(const std::string &t);
std::string text_spaces(int32_t n);
