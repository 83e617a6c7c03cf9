// The character set of the user's locale.
#pragma once

// The character set of the user's locale is UTF-8.
bool locale_is_utf8();
