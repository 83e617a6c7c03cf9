/*
 * Checks the conversion between code page 437 codes and Unicode in both directions, the stricter
 * variant for typed keys, and how a code is appended to a transcript as UTF-8 or ASCII. Codes come
 * back as numbers from 0 to 255, with -1 for a character the page lacks.
 */
#include "platform/screen_text/code_page_437.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/screen_text/glyph_encoding.h"

namespace {

TEST(CodePage437, BoxCharactersOfThePointer)
{
    EXPECT_EQ(code_page_437_glyph(196), U'\u2500');
    EXPECT_EQ(code_page_437_glyph(217), U'\u2518');
    EXPECT_EQ(code_page_437_glyph(192), U'\u2514');
}

TEST(CodePage437, AsciiStaysAndTheHouseSignStandsFor127)
{
    EXPECT_EQ(code_page_437_glyph('A'), U'A');
    EXPECT_EQ(code_page_437_glyph(' '), U' ');
    EXPECT_EQ(code_page_437_glyph(127), U'\u2302');
    EXPECT_EQ(code_page_437_code(U'\u2302'), 127);
    // Two characters share code 127, so the way back is not one to one: DEL goes to 127, whose
    // glyph is the house sign.
    EXPECT_EQ(code_page_437_code(U'\x7f'), 127);
}

// A key typing the house sign would give DEL, which no key types as a
// character; DEL itself (Ctrl-Backspace) stays.
TEST(CodePage437, TypedHouseSignGivesNoCode)
{
    EXPECT_EQ(code_page_437_typed_code(U'\u2302'), -1);
    EXPECT_EQ(code_page_437_typed_code(U'\x7f'), 127);
    EXPECT_EQ(code_page_437_typed_code(U'a'), 'a');
    EXPECT_EQ(code_page_437_typed_code(U'\u00e9'), 130);
    EXPECT_EQ(code_page_437_typed_code(U'\u20ac'), -1);
}

// The characters below 128 are their own codes, the controls too; from 127
// up each code's glyph leads back to it.
TEST(CodePage437, EveryCodeGoesToUnicodeAndBack)
{
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(code_page_437_code(static_cast<char32_t>(code)), code) << code;
    }
    // Starts at 32 because the controls are checked only from character to code, above.
    for (int code = 32; code < 256; ++code) {
        EXPECT_EQ(code_page_437_code(code_page_437_glyph(static_cast<unsigned char>(code))), code) << code;
    }
}

TEST(CodePage437, CharactersOutsideItHaveNoCode)
{
    EXPECT_EQ(code_page_437_code(U'\u20ac'), -1);
    // This one lies below 256 but is not in the page; passing Latin-1 values through unchanged
    // would give 227.
    EXPECT_EQ(code_page_437_code(U'\u00e3'), -1);
    EXPECT_EQ(code_page_437_code(U'\U0001F3B2'), -1);
}

TEST(CodePage437, TranscriptEncodings)
{
    struct Case {
        unsigned char code;
        const char* utf8;
        const char* ascii;
    };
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
        // The glyph is added to what the string holds, so each case needs fresh strings.
        append_glyph(utf8, each.code, GlyphSet::utf8);
        append_glyph(ascii, each.code, GlyphSet::ascii);
        EXPECT_EQ(utf8, each.utf8) << int(each.code);
        EXPECT_EQ(ascii, each.ascii) << int(each.code);
    }
}

}  // namespace
