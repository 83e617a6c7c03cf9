/*
 * Checks how numbers and lines are written and how the runtime counts its column. The calls share
 * display_column and display_flags, and the count is kept apart from the real cursor, so the two
 * can disagree. The fixture or reset_runtime restores this state between cases.
 */
#include "runtime/display.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;

namespace {

std::string with_blanks(const char* digits, std::size_t count)
{
    return std::string(digits).append(count, ' ');
}

}  // namespace

using Display = ScenarioTest;

TEST_F(Display, IntegerTextIsPlainDecimal)
{
    // The limits of 16 bits are included because -32768 has no positive counterpart of that width.
    const std::vector<std::pair<std::int16_t, const char*>> cases = {
        {0, "0"}, {7, "7"}, {-3, "-3"}, {32767, "32767"}, {-32768, "-32768"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(std::string(integer_text(value).chars()), text);
    }
}

TEST_F(Display, ValueIsFollowedByItsSpacingWithoutALineEnd)
{
    struct Case {
        std::int16_t value;
        std::int16_t spacing;
        std::int16_t column_before;
        std::string written;
        std::int16_t column_after;
    };
    // A spacing of 0 or more is a number of blanks; a negative one names the column to reach. With
    // 7 and -10 the digit leaves column 2, and 8 blanks lead to 10. If the column is already
    // passed, no blank is written but the count is still set to it.
    const std::vector<Case> cases = {
        {4, 1, 1, "4 ", 3},
        {-3, 1, 1, "-3 ", 4},
        {7, 0, 1, "7", 2},
        {7, -10, 1, with_blanks("7", 8), 10},
        // The next character stands in column 2, yet the count says 1.
        {7, -1, 1, "7", 1},
        // At most 256 blanks, but the count advances by the full spacing.
        {7, 300, 1, with_blanks("7", 256), 302},
        {7, -20, 30, "7", 20},
        // The count wraps like the 16-bit value it is.
        {7, 1, 32766, "7 ", -32768},
    };
    for (const auto& c : cases) {
        // Clears the output of the case before, as output() gathers everything written.
        reset_runtime();
        SCOPED_TRACE(testing::Message() << c.value << " spacing " << c.spacing);
        display_column = c.column_before;
        display_value(c.value, c.spacing);
        EXPECT_EQ(vc::output(), c.written);
        EXPECT_EQ(display_column, c.column_after);
    }
}

TEST_F(Display, ALineEndsTheLineThatHoldsValues)
{
    display_value(4, 1);
    // The number ends at column 5, so 3 blanks lead to column 8. They stay in the output, while
    // line() trims them.
    display_value(-3, -8);
    display_line(Text());
    EXPECT_EQ(vc::output(), "4 -3   \n");
    EXPECT_EQ(display_column, 1);
    EXPECT_EQ(vc::line(1), "4 -3");
    EXPECT_EQ(vc::cursor_row(), 2);
    EXPECT_EQ(vc::cursor_column(), 1);
}

TEST_F(Display, IntegerLinesEndTheirLine)
{
    display_value(1, 5);
    display_integer_line(0);
    display_integer_line(-32768);
    EXPECT_EQ(vc::output(), "1     0\n-32768\n");
    EXPECT_EQ(display_column, 1);
}

TEST_F(Display, WritesNothingWhenTheScreenIsOffButStillCounts)
{
    display_flags = 0;
    display_value(12, 3);
    // The count still goes 1 + 2 digits + 3 blanks = 6, as if the text had been shown.
    EXPECT_EQ(display_column, 6);
    display_line(Text("hidden"));
    EXPECT_EQ(display_column, 1);
    EXPECT_TRUE(vc::output().empty());
}
