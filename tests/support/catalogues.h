// What a front end's two catalogues owe each other: a text in each language for every id, with
// the same placeholders, so that no argument goes missing in either.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/catalogue.h"

inline void expect_catalogues_agree(const Catalogue &german, const Catalogue &english,
                                    size_t ids) {
  ASSERT_EQ(german.count, ids);
  ASSERT_EQ(english.count, ids);
  const std::string de = unpack_catalogue(german);
  const std::string en = unpack_catalogue(english);
  ASSERT_EQ(de.size(), german.size);
  ASSERT_EQ(en.size(), english.size);
  for (uint16_t id = 0; id < ids; ++id) {
    const char *de_text = de.c_str() + german.starts[id];
    const char *en_text = en.c_str() + english.starts[id];
    EXPECT_NE(*de_text, 0) << "id " << id << " has no German text";
    EXPECT_NE(*en_text, 0) << "id " << id << " has no English text";
    EXPECT_EQ(placeholders_of(de_text), placeholders_of(en_text))
        << "id " << id << ": \"" << de_text << "\" and \"" << en_text << "\"";
  }
}
