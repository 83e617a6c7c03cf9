#include "platform/terminal/cursor_sync.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

// The start's answer against the tracked cursor on an 80 x 25 screen.
struct AnswerCase {
    const char* name;
    CursorSync sync;
    int answer_row;
    int answer_column;
    int column;  // the tracked cursor, counted from column 1 of row 1
    int row;
    CursorPlacement placed;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class CursorSyncAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CursorSyncAnswerTest, PlacesTheCursorWhereTheTerminalHasIt)
{
    const AnswerCase& c = GetParam();
    const CursorPlacement placed = cursor_sync_answered(c.sync, c.answer_row, c.answer_column, c.column, c.row, 80, 25);
    EXPECT_EQ(placed.column, c.placed.column);
    EXPECT_EQ(placed.row, c.placed.row);
    EXPECT_EQ(placed.wrap_due, c.placed.wrap_due);
}

constexpr CursorSync pending{true, false, 0, false};

// A row ended after 12 cells on the start's row.
constexpr CursorSync exact{true, true, 12, false};

INSTANTIATE_TEST_SUITE_P(
    Answers, CursorSyncAnswerTest,
    ::testing::Values(AnswerCase{"NothingWrittenStaysAtTheAnswer", pending, 7, 5, 1, 1, {5, 7, false}},
                      AnswerCase{"TextOnTheRowIsAddedToTheAnswersColumn", pending, 7, 5, 11, 1, {15, 7, false}},
                      AnswerCase{"TextPastTheLastColumnWrapsBelowTheAnswer", pending, 7, 71, 21, 1, {11, 8, false}},
                      AnswerCase{"TheLastColumnFilledLeavesTheWrapToBeMade", pending, 7, 71, 11, 1, {80, 7, true}},
                      AnswerCase{"AWrapOnTheBottomRowStaysOnIt", pending, 25, 71, 21, 1, {11, 25, false}},
                      AnswerCase{"AfterALineEndTheColumnIsExact", exact, 7, 5, 9, 3, {9, 9, false}},
                      AnswerCase{"AfterALineEndTheStartsRowWrapsAsTheTerminalDid", exact, 7, 75, 9, 3, {9, 10, false}},
                      AnswerCase{"AfterALineEndTheRowStaysOnTheScreen", exact, 24, 5, 9, 5, {9, 25, false}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CursorSyncTest, UnansweredStartIsTakenForTheBottomRow)
{
    const CursorPlacement placed = cursor_sync_unanswered(14, 25);
    EXPECT_EQ(placed.column, 14);
    EXPECT_EQ(placed.row, 25);
    EXPECT_FALSE(placed.wrap_due);
}

// The first line end fixes the cells on the start's row; later ones and
// wraps do not change them.
TEST(CursorSyncTest, TheStartsRowCellsAreThoseBeforeItsFirstRowEnd)
{
    CursorSync sync;
    cursor_sync_wrote(sync, false);
    EXPECT_FALSE(sync.column_exact);
    cursor_sync_line_end(sync, 13);
    EXPECT_TRUE(sync.column_exact);
    EXPECT_EQ(sync.start_row_cells, 12);
    cursor_sync_line_end(sync, 40);
    EXPECT_EQ(sync.start_row_cells, 12);

    CursorSync wrapped;
    cursor_sync_wrote(wrapped, true);
    EXPECT_TRUE(wrapped.column_exact);
    cursor_sync_line_end(wrapped, 30);
    EXPECT_EQ(wrapped.start_row_cells, 0);
    cursor_sync_wrote(wrapped, false);
    EXPECT_TRUE(wrapped.column_exact);
}

TEST(CursorSyncTest, AResizeOrAContinueAsksAgainOnceWhenItCan)
{
    struct Case {
        bool resize;
        bool keyboard;
        bool screen;
        bool asks;
    };
    const Case cases[] = {
        {true, true, true, true},  {true, true, false, true},   {true, false, true, false},
        {false, true, true, true}, {false, true, false, false}, {false, false, true, false},
    };
    for (const Case& c : cases) {
        CursorSync sync;
        if (c.resize) {
            cursor_sync_resized(sync, c.keyboard);
        } else {
            cursor_sync_resumed(sync, c.keyboard, c.screen);
        }
        EXPECT_FALSE(cursor_sync_take_resync(sync, false)) << c.resize << c.keyboard << c.screen;
        EXPECT_EQ(cursor_sync_take_resync(sync, true), c.asks) << c.resize << c.keyboard << c.screen;
        EXPECT_FALSE(cursor_sync_take_resync(sync, true)) << c.resize << c.keyboard << c.screen;
    }
}

// The latest note decides: a resize with keys from a script takes back
// what a continue asked for.
TEST(CursorSyncTest, TheLatestNoteDecides)
{
    CursorSync sync;
    cursor_sync_resumed(sync, true, true);
    cursor_sync_resized(sync, false);
    EXPECT_FALSE(cursor_sync_take_resync(sync, true));
}

// A terminal that once let a query go unanswered is not asked again, for a
// resize or a continue noted before it or after.
TEST(CursorSyncTest, ATerminalThatDidNotAnswerIsNotAskedAgain)
{
    CursorSync sync;
    cursor_sync_resized(sync, true);
    cursor_sync_no_answer(sync);
    EXPECT_FALSE(cursor_sync_take_resync(sync, true));
    cursor_sync_resized(sync, true);
    EXPECT_FALSE(cursor_sync_take_resync(sync, true));
    cursor_sync_resumed(sync, true, true);
    EXPECT_FALSE(cursor_sync_take_resync(sync, true));
}

}  // namespace
