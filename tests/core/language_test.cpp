// The user's language from the locale's variables, as a program that reads its messages through
// gettext takes it, with German for a locale that names no language.
#include <gtest/gtest.h>

#include "core/language.h"

namespace {

constexpr Language de = Language::german;
constexpr Language en = Language::english;

TEST(LanguageOfLocale, TheFirstLanguageNamedThatTheProgramHasDecides) {
  const struct {
    const char *lc_all, *lc_messages, *lang, *language;
    Language expected;
  } cases[] = {
      // Nothing set, or the C locale in any spelling: the program's own language.
      {nullptr, nullptr, nullptr, nullptr, de},
      {"", "", "", "", de},
      {nullptr, nullptr, "C", nullptr, de},
      {nullptr, nullptr, "POSIX", nullptr, de},
      {nullptr, nullptr, "C.UTF-8", nullptr, de},
      {nullptr, nullptr, "C.utf8", nullptr, de},
      // German in every country and spelling; every other language is English.
      {nullptr, nullptr, "de_DE.UTF-8", nullptr, de},
      {nullptr, nullptr, "de_AT.UTF-8", nullptr, de},
      {nullptr, nullptr, "de_CH", nullptr, de},
      {nullptr, nullptr, "de", nullptr, de},
      {nullptr, nullptr, "de_DE@euro", nullptr, de},
      {nullptr, nullptr, "en_US.UTF-8", nullptr, en},
      {nullptr, nullptr, "fr_FR.UTF-8", nullptr, en},
      {nullptr, nullptr, "nl_BE", nullptr, en},
      // "deu" or "dev" is no German.
      {nullptr, nullptr, "dev_IN", nullptr, en},
      // LC_ALL before LC_MESSAGES before LANG; an empty one counts as not set.
      {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", nullptr, en},
      {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", nullptr, de},
      {"", "en_GB.UTF-8", "de_DE.UTF-8", nullptr, en},
      {"", "", "en_GB.UTF-8", nullptr, en},
      {"C", "", "en_GB.UTF-8", nullptr, de},
      // LANGUAGE comes first, its first entry of German or English deciding, unless the locale
      // is C: there gettext leaves it aside.
      {nullptr, nullptr, "de_DE.UTF-8", "en", en},
      {nullptr, nullptr, "en_US.UTF-8", "de_AT:en", de},
      {nullptr, nullptr, "en_US.UTF-8", "fr:de:en", de},
      {nullptr, nullptr, "de_DE.UTF-8", "fr:it", de},
      {nullptr, nullptr, "fr_FR.UTF-8", "fr:it", en},
      {nullptr, nullptr, "de_DE.UTF-8", "::en_GB:", en},
      {nullptr, nullptr, "C", "en", de},
      {nullptr, nullptr, nullptr, "en", de},
      {nullptr, nullptr, "POSIX", "en_US", de},
      {nullptr, nullptr, "C.UTF-8", "en", en},
      {"de_DE.UTF-8", nullptr, "C", "en", en},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(language_of_locale(c.lc_all, c.lc_messages, c.lang, c.language), c.expected)
        << "LC_ALL=" << (c.lc_all ? c.lc_all : "(unset)")
        << " LC_MESSAGES=" << (c.lc_messages ? c.lc_messages : "(unset)")
        << " LANG=" << (c.lang ? c.lang : "(unset)")
        << " LANGUAGE=" << (c.language ? c.language : "(unset)");
  }
}

} // namespace
