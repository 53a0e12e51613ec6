// The user's language, for the front ends that speak it: German, the system's own, or English for
// everyone else.
#pragma once

#include <cstdint>

enum class Language : uint8_t { german, english };

// The language of a locale as a program that reads its messages through gettext takes it from
// LC_ALL, LC_MESSAGES and LANG (the first that is set and not empty), and from the list in
// LANGUAGE, which counts unless the locale is "C" or "POSIX". The first language named that the
// program has (de..., en...) decides; a locale that names none (unset, "C", "POSIX", "C.UTF-8")
// is German, as the program always spoke, and any other language English. A null pointer stands
// for a variable that is not set.
Language language_of_locale(const char *lc_all, const char *lc_messages, const char *lang,
                            const char *language_list);
// The same of this process's environment.
Language language_of_environment();
