/*
 * Checks the text that stands in for a screen when output goes to a transcript. Writes, line ends
 * and moves update a column and row counted from 1 and add to the pending text. The two can part:
 * some cursor changes leave no trace in the text.
 */
#include "platform/windows/transcript.h"

#include <gtest/gtest.h>

#include <string>

using namespace windows_console;

TEST(Transcript, LineEndsAreCrLfAndMoveTheCursor)
{
    Transcript transcript;
    transcript_write(transcript, "ab");
    EXPECT_EQ(transcript.column, 3);
    transcript_line_end(transcript);
    // A newline inside the text acts like transcript_line_end: it becomes CR LF, and the cursor
    // goes from row 2 to row 3.
    transcript_write(transcript, "c\nd");
    EXPECT_EQ(transcript.pending, "ab\r\nc\r\nd");
    EXPECT_EQ(transcript.column, 2);
    EXPECT_EQ(transcript.row, 3);
}

TEST(Transcript, TheLastColumnWrapsAtOnceWithNoLineEndWritten)
{
    Transcript transcript;
    // One short of the width of 80, so that the next character is the one that wraps.
    transcript_write(transcript, std::string(79, 'x'));
    EXPECT_EQ(transcript.column, 80);
    EXPECT_EQ(transcript.row, 1);
    transcript_write(transcript, "y");
    EXPECT_EQ(transcript.column, 1);
    EXPECT_EQ(transcript.row, 2);
    EXPECT_EQ(transcript.pending, std::string(79, 'x') + "y");
}

TEST(Transcript, MoveRightIsSpacesAndOtherMovesWriteNothing)
{
    Transcript transcript;
    transcript_line_end(transcript);
    // From column 1 to 23 on the same row takes 22 spaces. The 3 box characters and 19 of text
    // then lead to column 45.
    transcript_move(transcript, 23, 2);
    transcript_write(transcript, "\xc0\xc4\xc4[Invalid character]");
    EXPECT_EQ(transcript.pending, "\r\n" + std::string(22, ' ') + "+--[Invalid character]");
    EXPECT_EQ(transcript.column, 45);

    const std::string before = transcript.pending;
    // Going left, or to another row, moves the cursor but cannot be shown in text that only grows.
    transcript_move(transcript, 10, 2);
    EXPECT_EQ(transcript.column, 10);
    transcript_move(transcript, 20, 5);
    EXPECT_EQ(transcript.row, 5);
    EXPECT_EQ(transcript.pending, before);
}

TEST(Transcript, PositionsOffTheScreenAreNotApplied)
{
    Transcript transcript;
    transcript_write(transcript, "abc");
    // Each pair breaks at least one limit, and column 4 after "abc" must survive them all.
    for (const auto& [column, row] : {std::pair{0, 1}, {81, 1}, {5, 0}, {-3, -3}}) {
        transcript_move(transcript, column, row);
        EXPECT_EQ(transcript.column, 4) << column << "," << row;
        EXPECT_EQ(transcript.row, 1) << column << "," << row;
    }
    EXPECT_EQ(transcript.pending, "abc");
}

TEST(Transcript, BoxCharactersFollowTheEncoding)
{
    Transcript transcript;
    transcript.utf8 = true;
    transcript_write(transcript, "\xc4\xd9");
    EXPECT_EQ(transcript.pending, "\xe2\x94\x80\xe2\x94\x98");
    // The column counts characters, not bytes: two characters make six bytes but move it from 1 to
    // 3.
    EXPECT_EQ(transcript.column, 3);
}
