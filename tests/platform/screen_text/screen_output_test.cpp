#include "platform/screen_text/screen_output.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Screen {
    ScreenOutput screen;
    std::string out;

    explicit Screen(OutputKind kind, int columns = 80, int rows = 25)
        : screen(screen_make(kind, GlyphSet::utf8, columns, rows))
    {
    }

    bool write(const std::string& chars)
    {
        bool ended = false;
        for (char c : chars) {
            ended |= screen_write_char(screen, static_cast<unsigned char>(c), out);
        }
        return ended;
    }
    void at(int column, int row) { screen_place_cursor(screen, column, row); }
    // Everything out so far, with what the row still lacks sent.
    std::string take()
    {
        screen_send_row(screen, out);
        std::string bytes = out;
        out.clear();
        return bytes;
    }
};

TEST(ScreenOutputTest, UnknownSizeIsEightyByTwentyFive)
{
    ScreenOutput s = screen_make(OutputKind::terminal, GlyphSet::utf8, 0, 0);
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.rows, 25);
    EXPECT_EQ(s.column, 1);
    EXPECT_EQ(s.row, 1);
}

TEST(ScreenOutputTest, CharacterInTheLastColumnMovesToTheNextRowAtOnce)
{
    for (int width : {80, 100}) {
        Screen t(OutputKind::terminal, width);
        EXPECT_FALSE(t.write(std::string(static_cast<std::size_t>(width - 1), 'x')));
        EXPECT_EQ(t.screen.column, width);
        EXPECT_TRUE(t.write("y"));
        // CR LF right behind the character: no wrap is ever left pending.
        EXPECT_EQ(t.take(), std::string(static_cast<std::size_t>(width - 1), 'x') + "y\r\n");
        EXPECT_EQ(t.screen.column, 1);
        EXPECT_EQ(t.screen.row, 2);
    }
}

TEST(ScreenOutputTest, BottomRowScrollsAndTheRowStays)
{
    Screen t(OutputKind::terminal);
    t.at(1, 25);
    t.write(std::string(83, 'x'));
    EXPECT_EQ(t.screen.column, 4);
    EXPECT_EQ(t.screen.row, 25);
    screen_line_end(t.screen, t.out);
    EXPECT_EQ(t.screen.row, 25);
    EXPECT_EQ(t.screen.column, 1);
}

TEST(ScreenOutputTest, TranscriptWrapsTheSameWithAPlainLineEnd)
{
    Screen p(OutputKind::transcript);
    EXPECT_TRUE(p.write(std::string(81, 'x')));
    EXPECT_EQ(p.take(), std::string(80, 'x') + "\n" + "x");
    EXPECT_EQ(p.screen.column, 2);
    EXPECT_EQ(p.screen.row, 2);
    screen_line_end(p.screen, p.out);
    EXPECT_EQ(p.take(), "\n");
}

struct MoveCase {
    const char* name;
    int column, row;
    std::string terminal;    // bytes for a terminal, from column 10 of row 5
    std::string transcript;  // and for a transcript, which moves nothing
    bool applied;
};

class ScreenMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ScreenMoveTest, MovesAreRelativeRowsAndAbsoluteColumns)
{
    const MoveCase& c = GetParam();
    for (OutputKind kind : {OutputKind::terminal, OutputKind::transcript}) {
        Screen s(kind);
        s.at(10, 5);
        screen_move_cursor(s.screen, c.column, c.row, s.out);
        EXPECT_EQ(s.take(), kind == OutputKind::terminal ? c.terminal : c.transcript);
        EXPECT_EQ(s.screen.column, c.applied ? c.column : 10);
        EXPECT_EQ(s.screen.row, c.applied ? c.row : 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ScreenMoveTest,
    ::testing::Values(MoveCase{"RightOnTheRow", 14, 5, "\x1b[14G", "", true},
                      MoveCase{"LeftOnTheRow", 7, 5, "\x1b[7G", "", true},
                      MoveCase{"ToColumnOne", 1, 5, "\r", "", true}, MoveCase{"Nowhere", 10, 5, "", "", true},
                      // Another row: the transcript's row is final, and
                      // what follows goes on a line of its own.
                      MoveCase{"UpAndRight", 20, 3, "\x1b[2A\x1b[20G", "\n", true},
                      MoveCase{"Down", 10, 9, "\x1b[4B", "\n", true},
                      MoveCase{"LastColumn", 80, 5, "\x1b[80G", "", true},
                      MoveCase{"PastTheLastColumn", 81, 5, "", "", false}, MoveCase{"ColumnZero", 0, 5, "", "", false},
                      MoveCase{"RowZero", 3, 0, "", "", false}, MoveCase{"PastTheBottomRow", 3, 26, "", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ScreenOutputTest, ClearToTheEndOfTheRowIsWrittenToATerminalOnly)
{
    Screen t(OutputKind::terminal);
    Screen p(OutputKind::transcript);
    screen_clear_to_end_of_row(t.screen, t.out);
    screen_clear_to_end_of_row(p.screen, p.out);
    EXPECT_EQ(t.take(), "\x1b[K");
    EXPECT_EQ(p.take(), "");
}

// A transcript's row is what the PC screen shows on it when the output
// leaves it: erased and cleared characters are gone, blanks written stay,
// and a move to the right lands the next character in its column.
TEST(ScreenOutputTest, TranscriptRowIsTheScreensRowWhenItIsLeft)
{
    Screen p(OutputKind::transcript);
    p.write("Sides: 34");
    screen_move_cursor(p.screen, 8, 1, p.out);
    screen_clear_to_end_of_row(p.screen, p.out);
    p.write("3");
    EXPECT_EQ(p.out, "") << "nothing goes out before the row is left or sent";
    screen_line_end(p.screen, p.out);
    p.write("4 ");
    screen_line_end(p.screen, p.out);
    screen_move_cursor(p.screen, 6, 3, p.out);
    p.write("^");
    screen_line_end(p.screen, p.out);
    EXPECT_EQ(p.take(), "Sides: 3\n4 \n     ^\n");
}

// A dumb terminal shows every change as it goes out, with characters,
// blanks and Backspace only, and its cursor where the PC's stands.
TEST(ScreenOutputTest, DumbTerminalErasesWithBackspaceBlankBackspace)
{
    Screen d(OutputKind::dumb_terminal);
    d.write("Sides: 34");
    EXPECT_EQ(d.take(), "Sides: 34");
    screen_move_cursor(d.screen, 9, 1, d.out);
    screen_clear_to_end_of_row(d.screen, d.out);
    EXPECT_EQ(d.take(), "\b \b");
    d.write("\a");
    screen_move_cursor(d.screen, 12, 1, d.out);
    EXPECT_EQ(d.take(), "\a   ");
    d.write("x");
    screen_line_end(d.screen, d.out);
    EXPECT_EQ(d.take(), "x\r\n");
}

TEST(ScreenOutputTest, ControlCodesActAsOnThePc)
{
    Screen t(OutputKind::terminal);
    Screen p(OutputKind::transcript);
    for (Screen* s : {&t, &p}) {
        s->write("ab\b");
        EXPECT_EQ(s->screen.column, 2);
        s->write("\t");
        EXPECT_EQ(s->screen.column, 9);
        s->write("\r");
        EXPECT_EQ(s->screen.column, 1);
        s->write("\b\a");
        EXPECT_EQ(s->screen.column, 1);
        EXPECT_TRUE(s->write("\n"));
        EXPECT_EQ(s->screen.row, 2);
    }
    EXPECT_EQ(t.take(), "ab\b       \r\a\r\n");
    // The tab's blanks cover the b, as on the screen.
    EXPECT_EQ(p.take(), "a       \n");
}

TEST(ScreenOutputTest, TabNearTheEdgeWrapsOnce)
{
    Screen t(OutputKind::terminal);
    t.at(76, 1);
    EXPECT_TRUE(t.write("\t"));
    EXPECT_EQ(t.take(), "     \r\n");
    EXPECT_EQ(t.screen.column, 1);
    EXPECT_EQ(t.screen.row, 2);
}

TEST(ScreenOutputTest, ResizeKeepsTheCursorOnTheScreen)
{
    Screen t(OutputKind::terminal, 100, 30);
    t.at(95, 28);
    screen_resize(t.screen, 80, 24);
    EXPECT_EQ(t.screen.columns, 80);
    EXPECT_EQ(t.screen.column, 80);
    EXPECT_EQ(t.screen.row, 24);
    screen_resize(t.screen, 0, 0);
    EXPECT_EQ(t.screen.columns, 80);
    EXPECT_EQ(t.screen.rows, 25);
}

}  // namespace

namespace {

// Writing a whole string must leave the same bytes, cursor and row-ended
// answer as writing it one character at a time, wherever it starts.
TEST(ScreenOutputTest, WholeStringWritesAsItsCharactersOneByOne)
{
    struct Case {
        const char* name;
        std::string chars;
        int column;
    };
    const std::string long_run(170, 'x');
    const Case cases[] = {
        {"empty", "", 1},
        {"short run", "Choose: ", 1},
        {"run ending in the last column", "abc", 78},
        {"run crossing the last column", long_run, 1},
        {"run from the last column", "yz", 80},
        {"controls inside a run", "a\tb\bc\rd\ne\x07", 75},
        {"box characters and DEL", "\xc4\xc4\xd9 x\x7f\xb3", 79},
    };
    for (OutputKind kind : {OutputKind::terminal, OutputKind::dumb_terminal, OutputKind::transcript}) {
        for (GlyphSet glyphs : {GlyphSet::utf8, GlyphSet::dec_graphics, GlyphSet::ascii}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                ScreenOutput one = screen_make(kind, glyphs, 80, 25);
                ScreenOutput whole = one;
                screen_place_cursor(one, c.column, 3);
                screen_place_cursor(whole, c.column, 3);
                std::string one_out;
                std::string whole_out;
                bool one_ended = false;
                for (char ch : c.chars) {
                    one_ended |= screen_write_char(one, static_cast<unsigned char>(ch), one_out);
                }
                bool whole_ended = screen_write(whole, c.chars, whole_out);
                screen_send_row(one, one_out);
                screen_send_row(whole, whole_out);
                EXPECT_EQ(whole_out, one_out);
                EXPECT_EQ(whole_ended, one_ended);
                EXPECT_EQ(whole.column, one.column);
                EXPECT_EQ(whole.row, one.row);
            }
        }
    }
}

}  // namespace

namespace {

// A transcript with CR LF line ends, as the Windows console writes one: the
// same rows as the screen shows them.
struct CrLfTranscript : Screen {
    explicit CrLfTranscript(GlyphSet glyphs = GlyphSet::ascii) : Screen(OutputKind::transcript)
    {
        screen.glyphs = glyphs;
        screen.crlf_transcript = true;
    }
};

TEST(CrLfTranscriptTest, LineEndsAreCrLfAndMoveTheCursor)
{
    CrLfTranscript p;
    p.write("ab");
    EXPECT_EQ(p.screen.column, 3);
    screen_line_end(p.screen, p.out);
    p.write("c\nd");
    EXPECT_EQ(p.take(), "ab\r\nc\r\nd");
    EXPECT_EQ(p.screen.column, 2);
    EXPECT_EQ(p.screen.row, 3);
}

TEST(CrLfTranscriptTest, TheLastColumnWrapsAtOnceOntoARowOfItsOwn)
{
    CrLfTranscript p;
    p.write(std::string(79, 'x'));
    EXPECT_EQ(p.screen.column, 80);
    EXPECT_EQ(p.screen.row, 1);
    EXPECT_TRUE(p.write("y"));
    EXPECT_EQ(p.screen.column, 1);
    EXPECT_EQ(p.screen.row, 2);
    EXPECT_EQ(p.take(), std::string(79, 'x') + "y\r\n");
}

// A move to the right lands the text in its column; a move back writes
// over the row; a move to another row ends the row, which a file cannot
// go back to.
TEST(CrLfTranscriptTest, MovesLandTheTextWhereTheScreenShowsIt)
{
    CrLfTranscript p;
    screen_line_end(p.screen, p.out);
    screen_move_cursor(p.screen, 23, 2, p.out);
    p.write("\xc0\xc4\xc4[Invalid character]");
    EXPECT_EQ(p.screen.column, 45);
    EXPECT_EQ(p.take(), "\r\n" + std::string(22, ' ') + "+--[Invalid character]");

    screen_move_cursor(p.screen, 10, 2, p.out);
    EXPECT_EQ(p.screen.column, 10);
    EXPECT_EQ(p.take(), "");
    screen_move_cursor(p.screen, 20, 5, p.out);
    EXPECT_EQ(p.screen.row, 5);
    EXPECT_EQ(p.screen.column, 20);
    EXPECT_EQ(p.take(), "\r\n");
}

TEST(CrLfTranscriptTest, PositionsOffTheScreenAreNotApplied)
{
    CrLfTranscript p;
    p.write("abc");
    for (const auto& [column, row] : {std::pair{0, 1}, {81, 1}, {5, 0}, {-3, -3}, {5, 26}}) {
        screen_move_cursor(p.screen, column, row, p.out);
        EXPECT_EQ(p.screen.column, 4) << column << "," << row;
        EXPECT_EQ(p.screen.row, 1) << column << "," << row;
    }
    EXPECT_EQ(p.take(), "abc");
}

// What an echo erased before the row went out never reaches the file.
TEST(CrLfTranscriptTest, ErasedCharactersLeaveNoTrace)
{
    CrLfTranscript p;
    p.write("Sides: 34");
    screen_move_cursor(p.screen, 8, 1, p.out);
    screen_clear_to_end_of_row(p.screen, p.out);
    p.write("3");
    screen_line_end(p.screen, p.out);
    EXPECT_EQ(p.take(), "Sides: 3\r\n");
}

TEST(CrLfTranscriptTest, BoxCharactersFollowTheEncoding)
{
    CrLfTranscript utf8(GlyphSet::utf8);
    utf8.write("\xc4\xd9");
    EXPECT_EQ(utf8.take(), "\xe2\x94\x80\xe2\x94\x98");
    EXPECT_EQ(utf8.screen.column, 3);
    CrLfTranscript ascii;
    ascii.write("\xc4\xd9");
    EXPECT_EQ(ascii.take(), "-+");
}

}  // namespace
