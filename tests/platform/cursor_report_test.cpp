/*
 * Checks, on fixed byte strings, which bytes count as a terminal's answer to a cursor query, where
 * the answer starts, how long it is and what row and column it gives.
 */
#include "platform/terminal/cursor_report.h"

#include <string>

#include <gtest/gtest.h>

namespace {

cursor_report find(const std::string& bytes) {
    return find_cursor_report(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Two letters and the three bytes of a Left arrow come first, so the answer starts at offset 5.
TEST(CursorReportTest, AnswerIsFoundAmongTypedKeys) {
    cursor_report r = find("ab\x1b[D\x1b[12;34Rcd");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.start, 5u);
    EXPECT_EQ(r.length, 8u);
    EXPECT_EQ(r.row, 12);
    EXPECT_EQ(r.column, 34);
}

TEST(CursorReportTest, IncompleteOrMalformedAnswersAreNotTaken) {
    for (std::string bytes : {"\x1b[12;3", "\x1b[12R", "\x1b[;5R", "\x1b[0;5R", "\x1b[1;2;3R", "\x1b[3~",
                              "\x1b[1;5D", ""}) {
        EXPECT_FALSE(find(bytes).found) << bytes;
    }
}

TEST(CursorReportTest, FirstCompleteAnswerWins) {
    cursor_report r = find("\x1b[5\x1b[25;1R\x1b[3;3R");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.start, 3u);
    EXPECT_EQ(r.row, 25);
    EXPECT_EQ(r.column, 1);
}

}  // namespace
