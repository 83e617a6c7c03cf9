/*
 * Runs scripts of steps against one row of text and compares the bytes that all its sends
 * appended. Puts and clears change the row without writing anything; only a send gets the output
 * buffer, so a case shows what each send adds to bring earlier output up to date. The row has no
 * escape sequences to move with, just characters, blanks and backspaces.
 */
#include "platform/screen_text/plain_row.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One step on the row: put codes at a column, clear from a column, or send
// (with the cursor brought to a column, or 0 for none).
struct Step {
    enum Kind { put, clear, send, leave } kind;
    int column = 0;
    std::string codes;
};

Step put(int column, std::string codes)
{
    return {Step::put, column, std::move(codes)};
}
Step clear(int column)
{
    return {Step::clear, column, {}};
}
// The default 0 asks for no cursor position. Any other column may cost extra bytes, backspaces to
// go left or text and blanks to go right.
Step send(int cursor = 0)
{
    return {Step::send, cursor, {}};
}
Step leave()
{
    return {Step::leave, 0, {}};
}

struct RowCase {
    const char* name;
    std::vector<Step> steps;
    std::string out;  // every byte the sends appended
    friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class PlainRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(PlainRowTest, SendsWhatBringsTheOutputInLineWithTheScreen)
{
    PlainRow row;
    std::string out;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::put: plain_row_put(row, step.column, step.codes); break;
        case Step::clear: plain_row_clear_from(row, step.column); break;
        case Step::send: plain_row_send(row, GlyphSet::utf8, step.column, out); break;
        case Step::leave: plain_row_leave(row); break;
        }
    }
    EXPECT_EQ(out, GetParam().out);
}

// The expected bytes follow the output's cursor. After "abc" is sent it stands in column 4, so
// changing column 2 takes two backspaces, then X and the unchanged c again. Shortening "abc" to
// "x" takes three backspaces, x, two blanks over b and c, and two backspaces to end in column 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlainRowTest,
    ::testing::Values(
        RowCase{"TextIsSentOnce", {put(1, "abc"), send(), send()}, "abc"},
        RowCase{"MoreTextIsSentBehindIt", {put(1, "ab"), send(), put(3, "cd"), send()}, "abcd"},
        RowCase{"BlanksWrittenAreKept", {put(1, "4 "), send()}, "4 "},
        RowCase{"SkippedCellsAreBlanks", {put(5, "x"), send()}, "    x"},
        RowCase{"ErasedBeforeSendingLeavesNoTrace", {put(1, "34"), clear(1), put(1, "3"), send()}, "3"},
        RowCase{"ClearedCellsEndTheTextUnlessWrittenAgain", {put(1, "abcd"), clear(3), send()}, "ab"},
        RowCase{"ErasedAfterSendingIsBlankedWithBackspaces", {put(1, "34"), send(), clear(2), send()}, "34\b \b"},
        RowCase{"OverwrittenAfterSendingIsWrittenAgainFromThere",
                {put(1, "abc"), send(), put(2, "X"), send()},
                "abc\b\bXc"},
        RowCase{"ShorterTextAfterSendingBlanksTheRest",
                {put(1, "abc"), send(), clear(1), put(1, "x"), send()},
                "abc\b\b\bx  \b\b"},
        RowCase{"CursorIsBroughtBackWithBackspaces", {put(1, "ab"), send(1)}, "ab\b\b"},
        RowCase{"CursorIsBroughtOnOverTheTextAndPastIt", {put(1, "ab"), send(1), send(5)}, "ab\b\bab  "},
        RowCase{"BoxCharactersInTheOutputsSet", {put(1, "\xc4\xd9"), send()}, "─┘"},
        RowCase{"LeftRowStartsAfresh", {put(1, "abc"), send(), leave(), put(1, "z"), send()}, "abcz"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
