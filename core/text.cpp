/*
 * Implements the number conversions and the clamped string operations on plain byte strings. One
 * scanner, scan_number, serves both integer readers: text_to_int takes its wrapped value as it is,
 * while text_to_int_exact also looks at the digit count, the range flag and the stopping point.
 * The string operations measure a text by its first zero byte before they cut, search or copy, so
 * bytes behind that point do not reach a result.
 */
#include "core/text.h"

#include <cstring>

namespace {

// A text ends at its first zero byte, wherever the std::string's size says it ends.
size_t effective_length(const std::string &t) { return std::strlen(t.c_str()); }

// Gives -1 for a byte that is no digit of the base. The final comparison does the filtering: "A"
// is worth 10, which passes for base 16 but not for base 10, and "2" fails for base 2.
int32_t digit_value(unsigned char c, uint32_t base) {
  int32_t v = -1;
  if (is_decimal_digit(static_cast<char>(c))) {
    v = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  }
  return (v >= 0 && static_cast<uint32_t>(v) < base) ? v : -1;
}

std::string shift_range(const std::string &t, unsigned char lo1, unsigned char hi1,
                        unsigned char lo2, unsigned char hi2, int delta) {
  std::string r(t.c_str(), effective_length(t));
  for (char &ch : r) {
    // The comparison needs the unsigned value, since a byte such as 0xC4 is negative where char is
    // signed and would miss its range.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= lo1 && c <= hi1) || (c >= lo2 && c <= hi2)) {
      ch = static_cast<char>(static_cast<unsigned char>(c + delta));
    }
  }
  return r;
}

// What text_to_int reads of a text, and where it stopped.
struct NumberScan {
  int32_t value;     // wrapped modulo 2^32
  int32_t digits;    // how many digits it read
  bool beyond_range; // the true value lies outside the 32-bit range
  size_t end;        // the position behind the last digit (or prefix, sign, blanks)
};

NumberScan scan_number(const std::string &text) {
  const char *s = text.c_str();
  size_t i = 0;
  while (s[i] == ' ' || s[i] == '\t') {
    ++i;
  }
  bool negative = false;
  if (s[i] == '-') {
    negative = true;
    ++i;
  } else if (s[i] == '+') {
    ++i;
  }
  uint32_t base = 10;
  if (s[i] == '$') {
    base = 16;
    ++i;
  } else if (s[i] == '%') {
    base = 2;
    ++i;
  }
  // Unsigned arithmetic gives the required wrap-around without undefined behaviour; the true
  // magnitude is followed only as far as the range's edge.
  constexpr uint64_t limit = uint64_t{1} << 31;
  uint32_t value = 0;
  uint64_t magnitude = 0;
  int32_t digits = 0;
  for (;; ++i) {
    const int32_t d = digit_value(static_cast<unsigned char>(s[i]), base);
    if (d < 0) {
      break;
    }
    value = value * base + static_cast<uint32_t>(d);
    // Once past 2^31 the magnitude stops growing, so a long row of digits cannot overflow 64 bits,
    // and it stays past the limit. Meanwhile value goes on wrapping: 4294967297 ends as 1.
    if (magnitude <= limit) {
      magnitude = magnitude * base + static_cast<uint64_t>(d);
    }
    ++digits;
  }
  if (negative) {
    value = 0u - value;
  }
  // The negative side reaches one further: 2147483648 is beyond the range without a sign but fits
  // with "-".
  const bool beyond = negative ? magnitude > limit : magnitude >= limit;
  return NumberScan{static_cast<int32_t>(value), digits, beyond, i};
}

} // namespace

int32_t text_to_int(const std::string &text) { return scan_number(text).value; }

std::optional<int32_t> text_to_int_exact(const std::string &text) {
  const NumberScan n = scan_number(text);
  const char *rest = text.c_str() + n.end;
  while (*rest == ' ' || *rest == '\t') {
    ++rest;
  }
  // "12 " passes with its trailing blank, "12x" fails on the rest, "$" has no digits, and
  // "$FFFFFFFF" is beyond the range although text_to_int reads it as -1.
  if (n.digits == 0 || n.beyond_range || *rest != '\0') {
    return std::nullopt;
  }
  return n.value;
}

std::string int_to_text(int32_t value) {
  char digits[12];
  int n = 0;
  // Negating as unsigned also works for -2147483648, whose magnitude has no int32_t form.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Digits come out lowest first and are reversed below. The body runs at least once, so 0 gives
  // "0".
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0);
  std::string r;
  if (value < 0) {
    r.push_back('-');
  }
  while (n > 0) {
    r.push_back(digits[--n]);
  }
  return r;
}

int32_t text_length(const std::string &t) { return static_cast<int32_t>(effective_length(t)); }

std::string text_mid(const std::string &t, int32_t start, int32_t n) {
  const int32_t len = text_length(t);
  // Raising start does not shorten n: position 0 with n = 3 on "abcdef" gives "abc".
  if (start < 1) {
    start = 1;
  }
  if (n < 0 || start > len) {
    return std::string();
  }
  // Comparing n with what is left avoids the sum start + n, which could overflow for a huge n.
  const int32_t available = len - start + 1;
  if (n > available) {
    n = available;
  }
  return t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

std::string text_left(const std::string &t, int32_t n) { return text_mid(t, 1, n); }

std::string text_right(const std::string &t, int32_t n) {
  const int32_t len = text_length(t);
  if (n < 0) {
    n = 0;
  }
  if (n > len) {
    n = len;
  }
  return t.substr(static_cast<size_t>(len - n), static_cast<size_t>(n));
}

std::string text_trim(const std::string &t) {
  size_t end = effective_length(t);
  size_t begin = 0;
  while (begin < end && t[begin] == ' ') {
    ++begin;
  }
  while (end > begin && t[end - 1] == ' ') {
    --end;
  }
  return t.substr(begin, end - begin);
}

int32_t text_find(const std::string &t, const std::string &part, int32_t start) {
  const size_t len = effective_length(t);
  const size_t part_len = effective_length(part);
  if (start < 1) {
    start = 1;
  }
  if (len == 0 || part_len == 0 || static_cast<size_t>(start) > len) {
    return 0;
  }
  // The search runs on a copy cut at the zero byte, so no match can lie in or reach into the bytes
  // behind it.
  const std::string haystack(t.c_str(), len);
  const size_t at = haystack.find(part.c_str(), static_cast<size_t>(start - 1), part_len);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

std::string text_replace(const std::string &t, const std::string &a, const std::string &b) {
  const std::string source(t.c_str(), effective_length(t));
  const size_t a_len = effective_length(a);
  // An empty search text would match at every position without moving i forward, so the text is
  // returned unchanged.
  if (a_len == 0) {
    return source;
  }
  const std::string replacement(b.c_str(), effective_length(b));
  std::string r;
  size_t i = 0;
  while (i < source.size()) {
    const size_t at = source.find(a.c_str(), i, a_len);
    if (at == std::string::npos) {
      break;
    }
    r.append(source, i, at - i);
    r.append(replacement);
    // Continues behind the match in the source, so inserted text is not searched again: replacing
    // "a" by "ab" in "aa" gives "abab" and ends.
    i = at + a_len;
  }
  r.append(source, i, std::string::npos);
  return r;
}

std::string text_lower(const std::string &t) { return shift_range(t, 0x41, 0x5A, 0xC0, 0xDE, 32); }

std::string text_upper(const std::string &t) { return shift_range(t, 0x61, 0x7A, 0xE0, 0xFF, -32); }

std::string text_spaces(int32_t n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0u, ' '); }
