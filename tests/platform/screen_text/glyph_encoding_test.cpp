/*
 * Checks how character codes are written in three output sets: UTF-8, DEC line drawing and plain
 * ASCII. Fixed examples pin the box characters and a few other codes of code page 437, then loops
 * over all 256 codes check the form of the output, not its exact value. The last test takes the
 * one-character function as its reference for the run function, so it relies on the tests before
 * it.
 */
#include "platform/screen_text/glyph_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string glyph(unsigned char code, GlyphSet set)
{
    std::string out;
    append_glyph(out, code, set);
    return out;
}

// The number of code points in well-formed UTF-8 (at most 3 bytes each),
// or -1; last is the last code point.
int code_points(const std::string& bytes, unsigned& last)
{
    // The lead byte tells how many bytes follow, and each of those adds six bits. For U+2500,
    // bytes E2 94 80, last goes from 2 to 0x94 to 0x2500. An empty string gives 0 and leaves last
    // unset.
    int count = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned lead = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : 9;
        // 9 marks a byte that can't lead a sequence of up to three bytes; the other condition
        // catches a sequence cut off by the end of the string.
        if (extra == 9 || i + extra >= bytes.size()) {
            return -1;
        }
        last = extra == 0 ? lead : lead & (extra == 1 ? 0x1Fu : 0x0Fu);
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return -1;
            }
            last = (last << 6) | (next & 0x3Fu);
        }
        i += extra + 1;
        ++count;
    }
    return count;
}

TEST(GlyphEncodingTest, BoxCharactersInEachSet)
{
    EXPECT_EQ(glyph(196, GlyphSet::utf8), "\u2500");
    EXPECT_EQ(glyph(217, GlyphSet::utf8), "\u2518");
    EXPECT_EQ(glyph(192, GlyphSet::utf8), "\u2514");
    EXPECT_EQ(glyph(196, GlyphSet::dec_graphics), "\x1b(0q\x1b(B");
    EXPECT_EQ(glyph(217, GlyphSet::dec_graphics), "\x1b(0j\x1b(B");
    EXPECT_EQ(glyph(192, GlyphSet::dec_graphics), "\x1b(0m\x1b(B");
    EXPECT_EQ(glyph(196, GlyphSet::ascii), "-");
    EXPECT_EQ(glyph(217, GlyphSet::ascii), "+");
    EXPECT_EQ(glyph(192, GlyphSet::ascii), "+");
}

TEST(GlyphEncodingTest, OtherCodesOfCodePage437)
{
    EXPECT_EQ(glyph('A', GlyphSet::dec_graphics), "A");
    EXPECT_EQ(glyph(130, GlyphSet::utf8), "\u00e9");
    EXPECT_EQ(glyph(127, GlyphSet::utf8), "\u2302");
    EXPECT_EQ(glyph(1, GlyphSet::utf8), "\u263a");
    EXPECT_EQ(glyph(0, GlyphSet::utf8), " ");
    EXPECT_EQ(glyph(130, GlyphSet::dec_graphics), "?");
    EXPECT_EQ(glyph(130, GlyphSet::ascii), "?");
}

// One code fills one cell: never a control, never two characters.
TEST(GlyphEncodingTest, EveryCodeIsOnePrintableCharacterInUtf8)
{
    for (int code = 0; code < 256; ++code) {
        std::string bytes = glyph(static_cast<unsigned char>(code), GlyphSet::utf8);
        unsigned point = 0;
        ASSERT_EQ(code_points(bytes, point), 1) << code;
        EXPECT_GE(point, 0x20u) << code;
        EXPECT_FALSE(point >= 0x7F && point < 0xA0) << code;
    }
}

TEST(GlyphEncodingTest, NonUtf8SetsWriteOneAsciiCharacterOrOneLineDrawingLetter)
{
    for (int code = 0; code < 256; ++code) {
        std::string ascii = glyph(static_cast<unsigned char>(code), GlyphSet::ascii);
        ASSERT_EQ(ascii.size(), 1u) << code;
        EXPECT_GE(ascii[0], 0x20) << code;
        EXPECT_LT(ascii[0], 0x7F) << code;
        std::string dec = glyph(static_cast<unsigned char>(code), GlyphSet::dec_graphics);
        // Seven bytes are three to switch line drawing on, one letter, and three to switch back to
        // ASCII.
        EXPECT_TRUE(dec.size() == 1 || (dec.size() == 7 && dec.starts_with("\x1b(0") && dec.ends_with("\x1b(B")))
            << code;
    }
}

}  // namespace

// A run of characters writes what each character writes, in order, at the
// ends of a run and between runs too.
TEST(GlyphEncodingTest, ARunWritesWhatItsCharactersWriteOneByOne)
{
    // "\xc4" stands apart from "ab" because a hex escape takes in every hex digit that follows it.
    const std::string runs[] = {
        "", "plain", "\xc4\xd9", "ab\xc4", std::string("\xc4") + "ab", "12x \xc0\xc4\xd9 [Invalid]\x7f", "\x01"};
    for (const GlyphSet set : {GlyphSet::utf8, GlyphSet::dec_graphics, GlyphSet::ascii}) {
        for (const std::string& run : runs) {
            std::string one_by_one;
            for (const char c : run) {
                append_glyph(one_by_one, static_cast<unsigned char>(c), set);
            }
            // The x already there shows that the run is appended and doesn't replace the text.
            std::string whole = "x";
            append_glyphs(whole, run, set);
            EXPECT_EQ(whole, "x" + one_by_one) << run;
        }
    }
}
