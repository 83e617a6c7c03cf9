// The real cubrix binary in a pseudo-terminal, read by libvterm.
#include <csignal>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/cubrix_session_test.h"
#include "tests/support/program_texts.h"

using namespace std::chrono_literals;

namespace {

const std::string left_arrow = "\x1b[D";
const std::string right_arrow = "\x1b[C";
const std::string erase_key = "\x7f";

class CubrixTest : public CubrixSessionTest {
protected:
    void start(const std::string& lang = "C.UTF-8")
    {
        PtySession::Options options;
        options.lang = lang;
        CubrixSessionTest::start(std::move(options));
    }

    void expect_rows(int first, const std::vector<std::string>& rows)
    {
        EXPECT_EQ(cubrix->lines(first, first + static_cast<int>(rows.size()) - 1), rows) << cubrix->screen();
    }

    // Sends the key and waits until the row shows the text.
    void key(const std::string& bytes, int row, const std::string& text)
    {
        cubrix->send(bytes);
        expect_row(row, text);
    }

    // Closes from the menu prompt that stands on the row, and checks the end.
    void close_from_menu(int row)
    {
        cubrix->send("4\r");
        ASSERT_TRUE(cubrix->wait_for_text(quit_prompt)) << cubrix->screen();
        expect_row(row + 3, quit_prompt);
        cubrix->send(" ");
        expect_exit(0);
    }
};

TEST_F(CubrixTest, CreditsAndCloseScreen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    expect_rows(1, {program_title, "", menu_row});

    key("3\r", 8, menu_row);
    key("4\r", 11, quit_prompt);
    expect_rows(1, {program_title, "", menu_prompt + "3", "", credits_authors, credits_outlook, "", menu_prompt + "4",
                    "", farewell_thanks, quit_prompt, ""});
    ASSERT_NO_FATAL_FAILURE(expect_cursor(1, 12));

    // Any key closes, an arrow key too; it is not echoed, and it is not
    // left behind for the shell either.
    cubrix->send("\x1b[A");
    ASSERT_NO_FATAL_FAILURE(expect_exit(0));
    EXPECT_EQ(cubrix->line(12), "");
    EXPECT_EQ(cubrix->cursor_column(), 1);
    EXPECT_EQ(cubrix->cursor_row(), 12);
    EXPECT_EQ(cubrix->unread_input(), "");
}

TEST_F(CubrixTest, DiceRollThenCalculation)
{
    ASSERT_NO_FATAL_FAILURE(start());
    key("1\r", 5, prompt_row(sides_prompt));
    key("6\r", 8, prompt_row(continue_prompt));
    ASSERT_NO_FATAL_FAILURE(expect_cursor(39, 8));
    expect_rows(4, {"", sides_prompt + "6", dice_roll_heading});
    // The seed comes from the clock: only the roll's shape is known.
    EXPECT_TRUE(std::regex_match(cubrix->line(7), std::regex("[1-6]"))) << cubrix->screen();

    key("3\r", 10, prompt_row(first_number_prompt));
    cubrix->send("7\r3\r6\r");
    expect_row(15, menu_row);
    expect_rows(8, {continue_prompt + "3", "", first_number_prompt + "7", operation_prompt + "3",
                    second_number_prompt + "6", "42", "", menu_row});
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 15));
    close_from_menu(15);
}

class PointerTest : public CubrixTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PointerTest, BadEntryIsPointedAtAndRecalled)
{
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    key("12x\r", 6, menu_row);
    expect_rows(3, {menu_prompt + "12x", std::string(39, ' ') + "[Invalid character]──┘", "", menu_row});
    EXPECT_EQ(cubrix->cells(4, 40, 58), "[Invalid character]");
    EXPECT_EQ(cubrix->cells(4, 59, 61), "──┘");
    EXPECT_EQ(cubrix->cells(3, 61, 61), "x");
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 6));

    // The rejected line is the one the Right arrow recalls.
    key(right_arrow + right_arrow, 6, menu_prompt + "12");
    key("3\r", 8, menu_row);
    EXPECT_EQ(cubrix->line(6), menu_prompt + "123");
    close_from_menu(8);
}

// Under a locale that is not UTF-8 the corner comes from the terminal's
// line-drawing set, which shows the same.
INSTANTIATE_TEST_SUITE_P(Locales, PointerTest, ::testing::Values("C.UTF-8", "C"), [](const auto& p) {
    return p.param == "C" ? std::string("LineDrawingSet") : std::string("Utf8");
});

TEST_F(CubrixTest, EditingKeys)
{
    ASSERT_NO_FATAL_FAILURE(start());
    key("35", 3, menu_prompt + "35");
    key(erase_key, 3, menu_prompt + "3");
    ASSERT_NO_FATAL_FAILURE(expect_cursor(60, 3));
    key(left_arrow, 3, menu_row);
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));
    // Nothing to erase, and nothing accepted yet to recall.
    cubrix->send(left_arrow + erase_key + right_arrow);
    key("9", 3, menu_prompt + "9");
    ASSERT_NO_FATAL_FAILURE(expect_cursor(60, 3));

    // Esc wipes the line, ends it and answers 0: the menu again.
    key("\x1b", 5, menu_row);
    expect_rows(3, {menu_row, "", menu_row});
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 5));

    key("5\r", 7, menu_row);
    key(right_arrow, 7, menu_prompt + "5");
    key(erase_key, 7, menu_row);
    key(right_arrow, 7, menu_prompt + "5");
    // The recalled line is one character long: a second Right adds nothing.
    cubrix->send(right_arrow);
    key("\r", 9, menu_row);
    EXPECT_EQ(cubrix->line(7), menu_prompt + "5");
    close_from_menu(9);
}

TEST_F(CubrixTest, LineThatReachesTheLastColumnEndsBlank)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // 21 characters fit behind the menu prompt; the 22nd lands in column 80.
    const std::string typed(22, '1');
    cubrix->send(typed);
    expect_row(4, menu_row);
    expect_rows(3, {menu_prompt + typed, menu_row, ""});
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 4));
    close_from_menu(4);
}

TEST_F(CubrixTest, CtrlCEndsWithTheNoticeAndLeavesLaterKeysUnread)
{
    ASSERT_NO_FATAL_FAILURE(start());
    key("7", 3, menu_prompt + "7");
    cubrix->send("\x03");
    ASSERT_TRUE(cubrix->wait_for_text(break_notice)) << cubrix->screen();
    expect_rows(3, {menu_prompt + "7" + ctrl_c_echo, "", break_notice});
    ASSERT_NO_FATAL_FAILURE(expect_cursor(17, 5));
    EXPECT_TRUE(cubrix->running());

    // Exactly one key is read; what follows is the shell's.
    cubrix->send("ab");
    ASSERT_NO_FATAL_FAILURE(expect_exit(1));
    EXPECT_EQ(cubrix->unread_input(), "b");
    EXPECT_EQ(cubrix->line(5), break_notice);
    EXPECT_EQ(cubrix->line(6), "");
    // The shell's prompt gets a row of its own.
    EXPECT_EQ(cubrix->cursor_column(), 1) << cubrix->screen();
    EXPECT_EQ(cubrix->cursor_row(), 6) << cubrix->screen();
}

// TERM=dumb (an editor's shell buffer): no escape sequence ever, erasing
// with Backspace, blank, Backspace, box characters in ASCII or UTF-8, the
// tones as a bell; the keyboard is raw all the same.
class DumbTerminalTest : public CubrixTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DumbTerminalTest, GetsNoEscapeSequences)
{
    PtySession::Options options;
    options.term = "dumb";
    options.lang = GetParam();
    cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
    ASSERT_TRUE(cubrix->started());
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));
    ASSERT_TRUE(cubrix->wait_for_raw_mode());
    key("125", 3, menu_prompt + "125");
    key(erase_key, 3, menu_prompt + "12");
    ASSERT_NO_FATAL_FAILURE(expect_cursor(61, 3));
    key("x\r", 6, menu_row);
    const std::string corner = GetParam() == "C" ? "--+" : "──┘";
    expect_rows(3, {menu_prompt + "12x", std::string(39, ' ') + "[Invalid character]" + corner, "", menu_row});
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 6));
    close_from_menu(6);
    EXPECT_EQ(cubrix->output().find('\x1b'), std::string::npos) << "an escape sequence was written";
    EXPECT_NE(cubrix->output().find("5\b \b"), std::string::npos);
    EXPECT_NE(cubrix->output().find('\a'), std::string::npos) << "the tones should ring the bell";
}

INSTANTIATE_TEST_SUITE_P(Locales, DumbTerminalTest, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& p) { return p.param == "C" ? std::string("Ascii") : std::string("Utf8"); });

TEST_F(CubrixTest, WaitingAtAPromptUsesNoCpu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cubrix->pump_for(100ms);
    const double before = cubrix->cpu_seconds();
    ASSERT_GE(before, 0.0);
    cubrix->pump_for(3s);
    EXPECT_LT(cubrix->cpu_seconds() - before, 0.05);
    close_from_menu(3);
}

class CubrixSignalTest : public CubrixTest, public ::testing::WithParamInterface<int> {};

TEST_P(CubrixSignalTest, TerminalIsRestoredWhenTheRunIsEndedBySignal)
{
    ASSERT_NO_FATAL_FAILURE(start());
    key("12", 3, menu_prompt + "12");
    cubrix->send_signal(GetParam());
    auto status = cubrix->wait_exit();
    ASSERT_TRUE(status) << cubrix->screen();
    EXPECT_TRUE(status->is_signal(GetParam())) << status->describe();
    EXPECT_TRUE(cubrix->termios_restored());
}

INSTANTIATE_TEST_SUITE_P(Signals, CubrixSignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

// Read without moving the offset that the child writes at.
std::string contents_of(int fd)
{
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(result.size()))) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

// Keys from a person at the terminal, the screen a file: a signal while a
// line is being typed still leaves its echo in the file, with no line end
// made up behind it, and the terminal as it was.
TEST(CubrixScreenInAFileTest, SignalWhileALineIsTypedKeepsItsEcho)
{
    const int screen = unnamed_file();
    ASSERT_GE(screen, 0);
    PtySession::Options options;
    options.output_fd = screen;
    PtySession cubrix(CUBRIX_PATH, options);
    ASSERT_TRUE(cubrix.started());
    ASSERT_TRUE(cubrix.wait_for_raw_mode());
    // Keys typed before the prompt would be type-ahead.
    ASSERT_TRUE(cubrix.wait_until([&] { return contents_of(screen).ends_with(menu_prompt); })) << contents_of(screen);

    cubrix.send("12");
    // The echo may wait in the program for a line end; a moment is enough
    // for the keys to be read.
    cubrix.wait_until([&] { return contents_of(screen).ends_with("12"); }, 300ms);
    ASSERT_TRUE(cubrix.wait_for_keys_read());
    cubrix.send_signal(SIGTERM);
    auto status = cubrix.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->is_signal(SIGTERM)) << status->describe();
    EXPECT_EQ(contents_of(screen), program_title + "\n\n" + menu_prompt + "12");
    EXPECT_TRUE(cubrix.termios_restored());
    close(screen);
}

// A script piped in, the screen a terminal that a shell left in column 1 of
// row 2, with cubrix's job in the foreground there.
class ScriptAtATerminalTest : public ::testing::Test {
protected:
    // The first answer reaches column 80: the line ends blank there, and the
    // menu asks again.
    const std::string script = std::string(22, '1') + "\r3\r4\r ";

    void run(PtySession::Options options = {})
    {
        Pipe keys;
        ASSERT_TRUE(open_pipe(keys));
        ASSERT_TRUE(write_all(keys.write, script));
        close(keys.write);
        options.input_fd = keys.read;
        options.prefill = "$ cubrix\r\n";
        cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
        close(keys.read);
        ASSERT_TRUE(cubrix->started());
        auto status = cubrix->wait_exit();
        ASSERT_TRUE(status) << "still running\n" << cubrix->screen();
        EXPECT_TRUE(status->is_code(0)) << status->describe() << "\n" << cubrix->screen();
        EXPECT_TRUE(cubrix->termios_restored());
    }

    std::unique_ptr<PtySession> cubrix;
};

// The terminal itself is asked where the cursor stands, so the row rule
// acts as at a terminal and the script gets the answers it gets with the
// screen a file.
TEST_F(ScriptAtATerminalTest, AnswersAsWithTheScreenAFile)
{
    const PipedRun into_file = run_piped(CUBRIX_PATH, script);
    ASSERT_TRUE(into_file.status && into_file.status->is_code(0)) << into_file.errors;
    std::vector<std::string> file_rows;
    std::istringstream transcript(into_file.transcript);
    for (std::string row; std::getline(transcript, row);) {
        file_rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    ASSERT_EQ(file_rows.at(2), menu_prompt + std::string(22, '1'));

    ASSERT_NO_FATAL_FAILURE(run());
    EXPECT_EQ(cubrix->lines(2, 1 + static_cast<int>(file_rows.size())), file_rows) << cubrix->screen();
}

// Keys typed at the terminal meanwhile are the shell's: with any waiting,
// nothing is read to ask, and they stay for the next reader.
TEST_F(ScriptAtATerminalTest, KeysTypedAtTheTerminalStayForTheShell)
{
    PtySession::Options options;
    options.typed_before_start = "ls";
    ASSERT_NO_FATAL_FAILURE(run(std::move(options)));
    EXPECT_EQ(cubrix->unread_input(), "ls");
}

// A terminal that never answers: the script runs to its end as before.
TEST_F(ScriptAtATerminalTest, TerminalThatNeverAnswersStillRunsTheScript)
{
    PtySession::Options options;
    options.answer_queries = false;
    ASSERT_NO_FATAL_FAILURE(run(std::move(options)));
    EXPECT_TRUE(cubrix->wait_for_text(quit_prompt)) << cubrix->screen();
}

// Keys from a person at the terminal, the screen a file: a fault signal
// (a crash, or one sent from outside) still gives the terminal back, and the
// run dies of it.
class CubrixScreenInAFileFaultTest : public ::testing::TestWithParam<int> {};

TEST_P(CubrixScreenInAFileFaultTest, FaultGivesTheTerminalBack)
{
    const int screen = unnamed_file();
    ASSERT_GE(screen, 0);
    PtySession::Options options;
    options.output_fd = screen;
    PtySession cubrix(CUBRIX_PATH, options);
    ASSERT_TRUE(cubrix.started());
    ASSERT_TRUE(cubrix.wait_for_raw_mode());
    ASSERT_TRUE(cubrix.wait_until([&] { return contents_of(screen).ends_with(menu_prompt); })) << contents_of(screen);

    cubrix.send_signal(GetParam());
    auto status = cubrix.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->is_signal(GetParam())) << status->describe();
    EXPECT_TRUE(cubrix.termios_restored()) << "the terminal left raw";
    close(screen);
}

INSTANTIATE_TEST_SUITE_P(Faults, CubrixScreenInAFileFaultTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace
