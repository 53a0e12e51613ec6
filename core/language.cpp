/*
 * Decides between German and English from environment texts alone. The locale comes first, since
 * an empty one, "C" or "POSIX" ends the decision before the LANGUAGE list is looked at. Otherwise
 * the list is walked from the left, and the locale's own name counts only when no entry there is
 * known.
 */
#include "core/language.h"

#include <cstdlib>
#include <string_view>

namespace {

bool set(const char *value) { return value != nullptr && *value != 0; }

// The language part of a locale name: "de" of "de_AT.UTF-8@euro".
std::string_view language_part(std::string_view locale) {
  // With no separator the position is npos, and substr then keeps the whole name.
  return locale.substr(0, locale.find_first_of("_.@"));
}

} // namespace

Language language_of_locale(const char *lc_all, const char *lc_messages, const char *lang,
                            const char *language_list) {
  const char *chosen = set(lc_all) ? lc_all : set(lc_messages) ? lc_messages : lang;
  const std::string_view locale = set(chosen) ? chosen : "";
  // gettext leaves LANGUAGE aside in the C locale, whose output scripts may rely on.
  if (locale.empty() || locale == "C" || locale == "POSIX") {
    return Language::german;
  }
  std::string_view list = set(language_list) ? language_list : "";
  while (!list.empty()) {
    const size_t end = list.find(':');
    const std::string_view name = language_part(list.substr(0, end));
    if (name == "de") {
      return Language::german;
    }
    if (name == "en") {
      return Language::english;
    }
    // For "fr:en_GB:de", "fr" is passed over, "en_GB" gives English and "de" is not reached.
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  const std::string_view own = language_part(locale);
  return own == "de" || own == "C" || own == "POSIX" ? Language::german : Language::english;
}

Language language_of_environment() {
  return language_of_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                            std::getenv("LANGUAGE"));
}
