/*
 * Pins down the text helpers: two readers of integers, the writer that reverses them, and the
 * cutting, searching, replacing and case functions. text_to_int takes the longest number at the
 * start of a text and falls back to 0, while text_to_int_exact accepts just a whole number in
 * range and otherwise returns no value. Texts end at their first zero byte, and positions count
 * from 1. Most tests are tables or lists of edge cases, with bytes above 0x7F written as escapes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "core/text.h"

namespace {

struct IntCase {
  const char *text;
  int32_t value;
};

TEST(TextToInt, FollowsTheProgramsNumberRules) {
  // Spaces and tabs may lead, then comes at most one sign, then $ for hexadecimal or % for binary;
  // reading stops at the first character that is no digit of that base. So "%102" reads as binary
  // 10, which is 2, and "$-1" is 0 because the sign must come before the prefix. Large values wrap
  // at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
  const IntCase cases[] = {
      {"", 0},           {"   42", 42},
      {"\t-7", -7},      {"+5", 5},
      {"-", 0},          {"--5", 0},
      {"- 5", 0},        {"12ab", 12},
      {"0x1F", 0},       {"$1F", 31},
      {"$ff", 255},      {"-$10", -16},
      {"$", 0},          {"$G", 0},
      {"%101", 5},       {"%102", 2},
      {"99999", 99999},  {"2147483648", INT32_MIN},
      {"4294967297", 1}, {"-2147483648", INT32_MIN},
      {"\n5", 0},        {" \t 9 1", 9},
      {"+-3", 0},        {"$-1", 0},
      {"\xB2", 0},       {"1\xB9", 1},
  };
  for (const IntCase &c : cases) {
    EXPECT_EQ(text_to_int(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

// Every byte, so that a locale's digits (the superscripts of Windows-1252) or a bound one off
// would show.
TEST(DecimalDigit, IsZeroToNineAndNoOtherByte) {
  // A std::string searches its ten characters without the closing zero, so byte 0 counts as no
  // digit here. A search over a C string could match the terminator.
  const std::string digits = "0123456789";
  for (int32_t b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(is_decimal_digit(c), digits.find(c) != std::string::npos) << "byte " << b;
  }
}

TEST(TextToInt, StopsAtTheFirstZeroByte) {
  // The length of 5 keeps the bytes behind the zero in the string. The literal is split because
  // \034 would be one octal escape.
  EXPECT_EQ(text_to_int(std::string("12\0"
                                    "34",
                                    5)),
            12);
}

TEST(TextToIntExact, TakesOnlyAWholeNumberInRange) {
  struct ExactCase {
    const char *text;
    // An empty optional keeps "no number" apart from a real 0, which text_to_int can't do.
    std::optional<int32_t> value;
  };
  // Unlike text_to_int, this reader allows spaces and tabs behind the number as well but nothing
  // else, and it refuses what would wrap. The sign counts in the range: -$80000000 is INT32_MIN,
  // yet $80000000 is one too many. Leading zeros don't count towards overflow.
  const ExactCase cases[] = {
      {"0", 0},
      {" \t42\t ", 42},
      {"+5", 5},
      {"-7", -7},
      {"-0", 0},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"%101", 5},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"-$80000000", INT32_MIN},
      {"%1111111111111111111111111111111", INT32_MAX},
      {"0000000000000000000000000000000000000012", 12},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"-%", std::nullopt},
      {"- 5", std::nullopt},
      {"--5", std::nullopt},
      {"+-3", std::nullopt},
      {"$-1", std::nullopt},
      {"12ab", std::nullopt},
      {"0x1F", std::nullopt},
      {"%102", std::nullopt},
      {"$G", std::nullopt},
      {"1 2", std::nullopt},
      {"5\n", std::nullopt},
      {"\n5", std::nullopt},
      {"1\xB9", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$80000000", std::nullopt},
      {"-$80000001", std::nullopt},
      {"$FFFFFFFF", std::nullopt},
      {"4294967296", std::nullopt},
      {"4294967297", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const ExactCase &c : cases) {
    EXPECT_EQ(text_to_int_exact(c.text), c.value) << "text \"" << c.text << "\"";
    // Where the strict reader accepts a text, both must agree. Where it refuses, text_to_int may
    // still give a number, as 12 for "12ab".
    if (c.value) {
      EXPECT_EQ(text_to_int(c.text), *c.value) << "text \"" << c.text << "\"";
    }
  }
  // A text ends at its first zero byte.
  EXPECT_EQ(text_to_int_exact(std::string("12\0ab", 5)), 12);
}

TEST(IntToText, GivesTheShortestDecimalText) {
  EXPECT_EQ(int_to_text(0), "0");
  EXPECT_EQ(int_to_text(-1), "-1");
  EXPECT_EQ(int_to_text(250), "250");
  EXPECT_EQ(int_to_text(INT32_MAX), "2147483647");
  EXPECT_EQ(int_to_text(INT32_MIN), "-2147483648");
  // INT32_MIN matters most here, as it has no positive counterpart in 32 bits to print after a
  // minus sign.
  for (const int32_t v : {INT32_MIN, -99999, -1, 0, 7, 65535, INT32_MAX}) {
    EXPECT_EQ(text_to_int(int_to_text(v)), v);
  }
}

TEST(TextOperations, ClampEveryBound) {
  EXPECT_EQ(text_length(std::string("ab\0cd", 5)), 2);
  EXPECT_EQ(text_mid("abc", 5, 1), "");
  // A start below 1 is raised to 1 without shortening the count: start 0 with count 2 gives "ab",
  // not "a". Negative counts give an empty text.
  EXPECT_EQ(text_mid("abc", 0, 2), "ab");
  EXPECT_EQ(text_mid("abc", -3, 10), "abc");
  EXPECT_EQ(text_mid("abc", 2, -1), "");
  EXPECT_EQ(text_mid("abc", 3, 1), "c");
  EXPECT_EQ(text_mid("abc", 4, 1), "");
  EXPECT_EQ(text_left("abc", -1), "");
  EXPECT_EQ(text_left("abc", 2), "ab");
  EXPECT_EQ(text_left("abc", 3), "abc");
  EXPECT_EQ(text_right("abc", 10), "abc");
  EXPECT_EQ(text_right("abc", 1), "c");
  EXPECT_EQ(text_right("abc", -2), "");
  EXPECT_EQ(text_right(std::string("ab\0cd", 5), 1), "b");
  EXPECT_EQ(text_spaces(3), "   ");
  EXPECT_EQ(text_spaces(-1), "");
}

TEST(TextOperations, TrimRemovesSpacesOnly) {
  EXPECT_EQ(text_trim("  1 0a1  "), "1 0a1");
  EXPECT_EQ(text_trim("    "), "");
  // The tabs stay, and they shield the spaces between them and the x.
  EXPECT_EQ(text_trim("\t x \t"), "\t x \t");
  EXPECT_EQ(text_trim(""), "");
}

TEST(TextOperations, FindCountsFromOneAndReportsNothingAsZero) {
  EXPECT_EQ(text_find("ab", "abc", 1), 0);
  EXPECT_EQ(text_find("abcbc", "bc", 3), 4);
  // A start below 1 searches from the first character, and the result is still a position in the
  // whole text.
  EXPECT_EQ(text_find("abcbc", "bc", -5), 2);
  EXPECT_EQ(text_find("abc", "c", 3), 3);
  EXPECT_EQ(text_find("abc", "c", 4), 0);
  EXPECT_EQ(text_find("", "a", 1), 0);
  EXPECT_EQ(text_find("abc", "", 1), 0);
}

TEST(TextOperations, ReplaceScansLeftToRightWithoutOverlap) {
  EXPECT_EQ(text_replace("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(text_replace("aaa", "aa", "b"), "ba");
  EXPECT_EQ(text_replace("1203 9x41", "2", ""), "103 9x41");
  EXPECT_EQ(text_replace("abc", "", "x"), "abc");
  EXPECT_EQ(text_replace("aXa", "x", "y"), "aXa");
  // Inserted text isn't scanned again, or replacing "a" by "aa" would not end.
  EXPECT_EQ(text_replace("aba", "a", "aa"), "aabaa");
}

TEST(TextOperations, CaseChangesAsciiAndLatin1LettersOnly) {
  // 0xDF (sharp s) lies outside the lowering range and 0xFF inside the raising one.
  EXPECT_EQ(text_lower("AbZ.\xC0\xD6\xDE\xDF"), "abz.\xE0\xF6\xFE\xDF");
  // Lowering moves 0xC0 to 0xDE up by 0x20, and raising turns 0xFF into 0xDF. Since lowering
  // leaves 0xDF alone, 0xFF doesn't come back from a round trip.
  EXPECT_EQ(text_upper("aBz.\xE0\xE4\xF6\xFF\xDF"), "ABZ.\xC0\xC4\xD6\xDF\xDF");
  EXPECT_EQ(text_lower(".BMU"), ".bmu");
  EXPECT_EQ(text_upper("com3"), "COM3");
  // These four are the ASCII neighbours of A to Z and a to z, so a bound one off would change
  // them.
  EXPECT_EQ(text_upper("@[`{"), "@[`{");
}

} // namespace
