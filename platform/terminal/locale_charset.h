// The character set of the user's locale, told from the environment as the
// C library tells it, without loading the locale: a static program has no
// locales to load, and loading one costs as much as the rest of a start.
#pragma once

// The locale that LC_ALL, LC_CTYPE and LANG name for characters, the first
// of them set and not empty, has the codeset UTF-8 (however the name writes
// it: "UTF-8", "utf8"). Null stands for a variable that is not set.
bool locale_names_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// The same for this process's environment.
bool locale_is_utf8();
