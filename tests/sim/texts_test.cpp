// The simulator's catalogues: every text in both languages, with the same placeholders.
#include <gtest/gtest.h>

#include "sim/texts.h"
#include "tests/support/catalogues.h"

namespace {

TEST(SimTexts, EveryIdHasBothTextsWithTheSamePlaceholders) {
  expect_catalogues_agree(german_sim_texts, english_sim_texts, sim_text_count);
}

} // namespace
