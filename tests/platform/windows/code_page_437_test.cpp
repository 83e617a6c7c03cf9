/*
 * Checks the conversion between code page 437 and Unicode in both directions, and the transcript
 * text built on it as UTF-8 or plain ASCII.
 */
#include "platform/windows/code_page_437.h"

#include <gtest/gtest.h>

#include <string>

using namespace windows_console;

TEST(CodePage437, BoxCharactersOfThePointer)
{
    EXPECT_EQ(cp437_to_unicode(196), U'\u2500');
    EXPECT_EQ(cp437_to_unicode(217), U'\u2518');
    EXPECT_EQ(cp437_to_unicode(192), U'\u2514');
}

TEST(CodePage437, AsciiStaysAndTheHouseSignStandsFor127)
{
    EXPECT_EQ(cp437_to_unicode('A'), U'A');
    EXPECT_EQ(cp437_to_unicode(' '), U' ');
    EXPECT_EQ(cp437_to_unicode(127), U'\u2302');
    // Two characters lead to code 127, the house sign and DEL, but 127 leads back to the house
    // sign alone.
    EXPECT_EQ(unicode_to_cp437(U'\u2302'), 127);
    EXPECT_EQ(unicode_to_cp437(U'\x7f'), 127);
}

TEST(CodePage437, EveryCodeGoesToUnicodeAndBack)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. A full round trip also proves that no two codes share a character.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<unsigned char>(code))), code) << code;
    }
}

TEST(CodePage437, CharactersOutsideItHaveNoCode)
{
    EXPECT_EQ(unicode_to_cp437(U'\u20ac'), -1);
    // This character has a value below 256, so it shows that small values are looked up and not
    // passed through.
    EXPECT_EQ(unicode_to_cp437(U'\u00e3'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\U0001F3B2'), -1);
}

TEST(CodePage437, TranscriptEncodings)
{
    struct Case {
        unsigned char code;
        const char* utf8;
        const char* ascii;
    };
    // In ASCII, lines and corners get a look-alike, and other codes above 126 in this table become
    // a question mark.
    const Case cases[] = {
        {'x', "x", "x"},
        {127, "\xe2\x8c\x82", "?"},
        {196, "\xe2\x94\x80", "-"},
        {217, "\xe2\x94\x98", "+"},
        {192, "\xe2\x94\x94", "+"},
        {179, "\xe2\x94\x82", "|"},
        {129, "\xc3\xbc", "?"},
        {255, "\xc2\xa0", "?"},
    };
    for (const Case& each : cases) {
        std::string utf8;
        std::string ascii;
        append_transcript_char(utf8, each.code, true);
        append_transcript_char(ascii, each.code, false);
        // The cast prints the code as a number; an unsigned char would be streamed as a raw
        // character.
        EXPECT_EQ(utf8, each.utf8) << int(each.code);
        EXPECT_EQ(ascii, each.ascii) << int(each.code);
    }
}
