/*
 * Checks how LC_ALL, LC_CTYPE and LANG, in that order, decide whether the locale's codeset is
 * UTF-8.
 */
#include "platform/terminal/locale_charset.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleCharsetTest, TheFirstVariableSetAndNotEmptyNamesTheCodeset)
{
    struct Case {
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    };
    // Null is a variable that is not set, and an empty one is passed over like it. The first with
    // a value decides alone: "C" in LC_ALL gives false though both others name UTF-8. Case, the
    // hyphen and an "@euro" ending make no difference.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_US.utf8", true},
        {nullptr, nullptr, "de_DE.UTF8@euro", true},
        {nullptr, nullptr, "en_GB.Utf-8", true},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "en_US", false},
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, nullptr, "ja_JP.eucJP", false},
        {nullptr, nullptr, "sr_RS@latin", false},
        {nullptr, "C.UTF-8", "C", true},
        {nullptr, "C", "C.UTF-8", false},
        {"C", "C.UTF-8", "C.UTF-8", false},
        {"C.UTF-8", "C", "C", true},
        {"", "", "C.UTF-8", true},
        {"", "C", "C.UTF-8", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale_names_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
