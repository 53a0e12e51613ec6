// The catalogues' packing and filling: every text comes back from its squeezed form byte for
// byte, wherever it repeats what came before it, and its placeholders take their arguments.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/catalogue.h"

namespace {

// Bytes that look like nothing before them: a copy can stand in only where the text repeats.
template <size_t N> constexpr std::array<char, N + 1> scattered(uint32_t seed) {
  std::array<char, N + 1> text{};
  for (size_t i = 0; i < N; ++i) {
    seed = seed * 1103515245u + 12345u;
    text[i] = static_cast<char>(' ' + (seed >> 16) % 95);
  }
  return text;
}

constexpr auto beginning = scattered<300>(7);
constexpr auto far_off = scattered<33000>(11);
constexpr auto last_bytes = scattered<60>(13);

enum class Id : uint16_t { run, umlauts, opening, filler, opening_again, near, empty, ending, count };

constexpr CatalogueEntry<Id> entries[] = {
    // A copy that overlaps what it makes.
    {Id::run, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"},
    {Id::umlauts, "Ger\xE4t \xFC"
                  "ber Pr\xFC"
                  "fsumme\nGer\xE4t \xFC"
                  "ber Pr\xFC"
                  "fsumme \x96 \xDF"},
    {Id::opening, beginning.data()},
    // More than the farthest copy reaches: the opening, repeated after it, is out of reach.
    {Id::filler, far_off.data()},
    {Id::opening_again, beginning.data()},
    // Within reach again, near and far.
    {Id::near, "a ZAFT-1 on the port; a ZAFT-1 on the port"},
    {Id::empty, ""},
    {Id::ending, last_bytes.data()},
};

TEST(Catalogue, EveryTextComesBackFromItsSqueezedForm) {
  const Catalogue &catalogue = CatalogueOf<entries>::catalogue;
  const std::string texts = unpack_catalogue(catalogue);
  ASSERT_EQ(catalogue.count, static_cast<uint16_t>(Id::count));
  ASSERT_EQ(texts.size(), catalogue.size);
  for (const CatalogueEntry<Id> &e : entries) {
    const size_t start = catalogue.starts[static_cast<size_t>(e.id)];
    EXPECT_EQ(std::string(texts.c_str() + start), e.text) << static_cast<int>(e.id);
  }
  EXPECT_LT(catalogue.squeezed_size, catalogue.size - 60) << "the run of a is a copy";
}

TEST(Catalogue, FillingPutsEachArgumentWhereItsPlaceholderStands) {
  const std::string name = "COM3";
  const struct {
    const char *text;
    std::string filled;
  } cases[] = {
      {"%1: %2", "COM3: 27"},
      {"%2 vor %1", "27 vor COM3"},
      {"%1%1", "COM3COM3"},
      {"100%% von %3", "100% von -5"},
      {"%4 fehlt", " fehlt"},
      {"% und %x und %0", "% und %x und %0"},
      {"zuletzt %", "zuletzt %"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(fill_text(c.text, {name, 27, int64_t{-5}}), c.filled) << c.text;
  }
  EXPECT_EQ(fill_text("%1 %2", {INT64_MIN, uint32_t{4294967295u}}),
            "-9223372036854775808 4294967295");
  EXPECT_EQ(placeholders_of("%2 und %1, %% und %9 %0"), (1u << 1) | (1u << 2) | (1u << 9));
  EXPECT_EQ(placeholders_of("kein Platzhalter"), 0u);
}

} // namespace
