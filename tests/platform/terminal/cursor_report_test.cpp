#include "platform/terminal/cursor_report.h"

#include <string>

#include <gtest/gtest.h>

namespace {

CursorReport find(const std::string& bytes)
{
    return find_cursor_report(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(CursorReportTest, AnswerIsFoundAmongTypedKeys)
{
    CursorReport r = find("ab\x1b[D\x1b[12;34Rcd");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.start, 5u);
    EXPECT_EQ(r.length, 8u);
    EXPECT_EQ(r.row, 12);
    EXPECT_EQ(r.column, 34);
}

// Rows and columns of every size a terminal may have, up to five digits.
TEST(CursorReportTest, AnswersWithNumbersOfAnySizeAreRead)
{
    struct Case {
        std::string bytes;
        std::size_t length;
        int row;
        int column;
    };
    const Case cases[] = {
        {"\x1b[1;1R", 6, 1, 1},
        {"\x1b[1200;1000R", 12, 1200, 1000},
        {"\x1b[99999;10000R", 14, 99999, 10000},
    };
    for (const auto& c : cases) {
        CursorReport r = find("x" + c.bytes + "y");
        ASSERT_TRUE(r.found) << c.bytes;
        EXPECT_EQ(r.start, 1u) << c.bytes;
        EXPECT_EQ(r.length, c.length) << c.bytes;
        EXPECT_EQ(r.row, c.row) << c.bytes;
        EXPECT_EQ(r.column, c.column) << c.bytes;
    }
}

// A terminal set to 8-bit controls answers with the single byte CSI, which
// is also a byte of typed text (the second of U+00DB in UTF-8).
TEST(CursorReportTest, EightBitAnswerIsFoundAfterTextWithTheSameByte)
{
    CursorReport r = find("\xc3\x9b\x9b"
                          "5;7Rx");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.start, 2u);
    EXPECT_EQ(r.length, 5u);
    EXPECT_EQ(r.row, 5);
    EXPECT_EQ(r.column, 7);
}

TEST(CursorReportTest, IncompleteOrMalformedAnswersAreNotTaken)
{
    for (std::string bytes :
         {"\x1b[12;3", "\x1b[12R", "\x1b[;5R", "\x1b[0;5R", "\x1b[1;2;3R", "\x1b[3~", "\x1b[1;5D", ""}) {
        EXPECT_FALSE(find(bytes).found) << bytes;
    }
}

TEST(CursorReportTest, FirstCompleteAnswerWins)
{
    CursorReport r = find("\x1b[5\x1b[25;1R\x1b[3;3R");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.start, 3u);
    EXPECT_EQ(r.row, 25);
    EXPECT_EQ(r.column, 1);
}

}  // namespace
