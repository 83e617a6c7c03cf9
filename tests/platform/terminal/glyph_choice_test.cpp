/*
 * Checks when text makes the choice of a glyph set due, and which set the kind of output and the
 * locale then lead to. A choice once made is kept in the GlyphChoice and is not due again.
 */
#include "platform/terminal/glyph_choice.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(GlyphChoiceTest, OnlyCodesOutsidePrintableAsciiNeedTheSet)
{
    struct Case {
        std::string chars;
        bool due;
    };
    // Space and '~' are the ends of the range that needs no set; 0x1f and 0x7f lie just outside
    // it. One such byte among plain letters is enough, as in "ab\xc4".
    const Case cases[] = {
        {"", false},
        {"Cubrix Version 1.2", false},
        {" ~", false},
        {"ab\xc4", true},
        {std::string(1, '\0'), true},
        {"\x1f", true},
        {"\x7f", true},
        {"x\n", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_choice_due(GlyphChoice{}, c.chars), c.due) << c.chars;
        EXPECT_FALSE(glyph_choice_due(GlyphChoice{true}, c.chars)) << c.chars;
    }
}

TEST(GlyphChoiceTest, TheSetFollowsTheOutputAndTheLocale)
{
    struct Case {
        OutputKind kind;
        bool utf8;
        GlyphSet set;
    };
    // Without UTF-8 only the full terminal gets line drawing; the other two kinds fall back to
    // ASCII.
    const Case cases[] = {
        {OutputKind::terminal, true, GlyphSet::utf8},      {OutputKind::terminal, false, GlyphSet::dec_graphics},
        {OutputKind::dumb_terminal, true, GlyphSet::utf8}, {OutputKind::dumb_terminal, false, GlyphSet::ascii},
        {OutputKind::transcript, true, GlyphSet::utf8},    {OutputKind::transcript, false, GlyphSet::ascii},
    };
    for (const Case& c : cases) {
        GlyphChoice choice;
        EXPECT_EQ(glyph_choice_make(choice, c.kind, c.utf8), c.set) << int(c.kind) << c.utf8;
        EXPECT_TRUE(choice.chosen);
        EXPECT_FALSE(glyph_choice_due(choice, "\xc4"));
    }
}

}  // namespace
