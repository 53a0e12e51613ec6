/*
 * Drives a form held in memory through its text and integer accessors and checks how patterns
 * cross between field text and byte buffers. The fixture writes the initial values before each
 * test, so a test sets just the fields it needs and may rely on the others, such as the
 * 23-character patterns. What goes in through set_field_text or set_field_int is read back by the
 * same control id. Where a test must show that nothing was written, it fills the buffer with a
 * marker value first.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/fields.h"
#include "core/form.h"

namespace {

class FormTest : public ::testing::Test {
protected:
  // Runs after form has been made from memory, yet the tests see these values through form: it
  // works on memory itself, so memory can be reset without making a new form.
  void SetUp() override { init_memory_form(memory); }
  // Declared before form, since members are initialised in declaration order and memory_form takes
  // this object.
  MemoryForm memory{};
  ParameterForm form = memory_form(memory);
};

// The window asks it of every control it has, not only of the twelve fields.
TEST(PatternField, IsOnlyEitherPatternOfAllControls) {
  for (ControlId id = -1; id <= 30; ++id) {
    EXPECT_EQ(is_pattern_field(id), id == control::pattern_ch1 || id == control::pattern_ch2) << id;
  }
}

TEST_F(FormTest, StartsWithTheInitialValues) {
  EXPECT_EQ(get_field_text(form, control::start_condition_ch1), "0");
  EXPECT_EQ(get_field_text(form, control::start_condition_ch2), "0");
  EXPECT_EQ(get_field_text(form, control::start_condition_duration), "1000");
  EXPECT_EQ(get_field_text(form, control::delay_ch1), "0");
  EXPECT_EQ(get_field_text(form, control::delay_ch2), "0");
  for (const ControlId id : {control::zero_duration_ch1, control::one_duration_ch1,
                             control::zero_duration_ch2, control::one_duration_ch2}) {
    EXPECT_EQ(get_field_text(form, id), "250");
  }
  EXPECT_EQ(get_field_text(form, control::run_count), "0");
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "10101001101101100101010");
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "10101001101101100101010");
}

TEST_F(FormTest, ListSelectsOnlyItsTwoItems) {
  set_field_int(form, control::start_condition_ch1, 1);
  EXPECT_EQ(get_field_text(form, control::start_condition_ch1), "1");
  EXPECT_EQ(get_field_int(form, control::start_condition_ch1), 1);
  // Selecting 1 again in each round makes the empty text the work of the bad value, not a leftover
  // of the round before. The number reads 0 both for no selection and for the item "0", so the
  // text is what tells them apart.
  for (const int32_t other : {2, -1, INT32_MIN}) {
    set_field_int(form, control::start_condition_ch1, 1);
    set_field_int(form, control::start_condition_ch1, other);
    EXPECT_EQ(get_field_text(form, control::start_condition_ch1), "") << other;
    EXPECT_EQ(get_field_int(form, control::start_condition_ch1), 0) << other;
  }
  EXPECT_EQ(get_field_text(form, control::start_condition_ch2), "0");
}

TEST_F(FormTest, NumberFieldsTakeWholeTextsUncut) {
  set_field_int(form, control::run_count, INT32_MIN);
  EXPECT_EQ(get_field_text(form, control::run_count), "-2147483648");
  EXPECT_EQ(get_field_int(form, control::run_count), INT32_MIN);
  // The leading space is skipped, $ switches to hexadecimal and reading stops at the space before
  // x: 1 * 16 + 15 = 31.
  set_field_text(form, control::delay_ch1, " $1F x");
  EXPECT_EQ(get_field_int(form, control::delay_ch1), 31);
}

TEST_F(FormTest, PatternFromFormTrimsAndMapsCharactersToBytes) {
  struct Case {
    const char *text;
    std::vector<uint8_t> bytes;
  };
  // Outer spaces go first, then each character gives one byte: a digit its value, anything else 0.
  // So "  1 0a1  " becomes "1 0a1" and then 1, 0, 0, 0, 1. The last literal is split because \xB91
  // would be read as one hexadecimal escape.
  const Case cases[] = {
      {"  1 0a1  ", {1, 0, 0, 0, 1}},
      {"0123", {0, 1, 2, 3}},
      {"9\t-+$%", {9, 0, 0, 0, 0, 0}},
      {"\xB9"
       "1",
       {0, 1}},
  };
  for (const Case &c : cases) {
    BitPattern pattern{};
    set_field_text(form, control::pattern_ch2, c.text);
    ASSERT_EQ(pattern_from_form(form, 2, pattern), static_cast<int32_t>(c.bytes.size())) << c.text;
    EXPECT_EQ(
        std::vector<uint8_t>(pattern.begin(), pattern.begin() + static_cast<long>(c.bytes.size())),
        c.bytes)
        << c.text;
  }
}

TEST_F(FormTest, PatternFromFormLeavesTheBufferAloneForEmptyFields) {
  for (const char *text : {"", "   "}) {
    BitPattern pattern;
    pattern.fill(7);
    set_field_text(form, control::pattern_ch1, text);
    EXPECT_EQ(pattern_from_form(form, 1, pattern), 0);
    EXPECT_EQ(pattern[0], 7);
  }
}

// Channel 1 still holds its initial 23 characters, so a length of 2 can only come from channel 2.
TEST_F(FormTest, PatternFromFormChannelOtherThanOneReadsChannelTwo) {
  BitPattern pattern{};
  set_field_text(form, control::pattern_ch2, "11");
  EXPECT_EQ(pattern_from_form(form, 0, pattern), 2);
  EXPECT_EQ(pattern_from_form(form, 7, pattern), 2);
}

// A read-out can put a pattern of up to 768 characters into a field (bytes printed as up to
// three digits each). Such a pattern never reaches past the buffer and the caller can tell.
TEST_F(FormTest, PatternLongerThanTheDeviceHoldsIsReportedAndNotWritten) {
  struct Case {
    int32_t length;
    bool fits;
  };
  for (const Case c : {Case{255, true}, Case{256, false}, Case{257, false}, Case{768, false}}) {
    BitPattern pattern;
    pattern.fill(9);
    set_field_text(form, control::pattern_ch1, std::string(static_cast<size_t>(c.length), '1'));
    // The result is the full text length even when nothing is written, so callers must ask
    // pattern_fits before they use the buffer. 255 is the longest that fits; at 256 the 9 stays in
    // place.
    const int32_t n = pattern_from_form(form, 1, pattern);
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(pattern_fits(n), c.fits) << c.length;
    EXPECT_EQ(pattern[0], c.fits ? 1 : 9) << c.length;
  }
}

TEST_F(FormTest, PatternToFormPrintsEachByteInDecimal) {
  BitPattern pattern{};
  pattern[0] = 1;
  pattern[1] = 0;
  pattern[2] = 255;
  pattern[3] = 10;
  // The numbers are joined without separators: 1, 0, 255 and 10 give "1025510". Reading that text
  // back would give seven bytes, not the four that went in.
  pattern_to_form(form, 1, pattern, 4);
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "1025510");
  pattern_to_form(form, 2, pattern, 0);
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "");
  pattern_to_form(form, 2, pattern, -3);
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "");
}

TEST_F(FormTest, StripPatternDigitsKeepsZerosOnesAndEverythingElse) {
  set_field_text(form, control::pattern_ch1, "1203 9x41");
  set_field_text(form, control::pattern_ch2, "0110");
  // One call treats both channels. In "1203 9x41" the digits 2, 3, 9 and 4 go, while the space and
  // the x stay.
  strip_pattern_digits(form);
  EXPECT_EQ(get_field_text(form, control::pattern_ch1), "10 x1");
  EXPECT_EQ(get_field_text(form, control::pattern_ch2), "0110");
}

} // namespace
