// The real cubrix binary in a pseudo-terminal, read by libvterm.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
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

// The write calls a live process has made so far, from /proc/PID/io; -1
// when they cannot be read.
long write_calls(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = 0;
    while (io >> name >> value) {
        if (name == "syscw:") {
            return value;
        }
    }
    return -1;
}

// A paste's echo waits while its keys do and goes out as the keys run
// out, in the pieces a terminal takes (two a cycle here) where each key's
// echo and each line had a write of its own (fifteen a cycle); what the
// screen shows is the same.
TEST_F(CubrixTest, APasteIsEchoedInBlocks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int cycles = 60;
    const long before = write_calls(cubrix->pid());
    ASSERT_GE(before, 0) << "reading the write calls of the run";
    std::string paste;
    for (int i = 0; i < cycles; ++i) {
        paste += "2\r7\r3\r6\r";
    }
    cubrix->send(paste);
    ASSERT_TRUE(cubrix->wait_until([&] {
        std::size_t results = 0;
        for (std::size_t at = cubrix->output().find("42"); at != std::string::npos;
             at = cubrix->output().find("42", at + 1)) {
            ++results;
        }
        return results == cycles && cubrix->line(cubrix->cursor_row()) == menu_row;
    })) << cubrix->screen();
    EXPECT_LT(write_calls(cubrix->pid()) - before, 4 * cycles);
    expect_rows(cubrix->cursor_row() - 5,
                {first_number_prompt + "7", operation_prompt + "3", second_number_prompt + "6", "42", "", menu_row});
    cubrix->send("4\r");
    ASSERT_TRUE(cubrix->wait_for_text(quit_prompt)) << cubrix->screen();
    cubrix->send(" ");
    expect_exit(0);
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

// The question cubrix asks a terminal whose keys it reads, and the answer
// that an emulator sends back for it.
const std::string cursor_query = "\x1b[6n";

// How the terminal answers a cursor question: at once, over a slow link
// (after cubrix's 200 ms), or not at all.
struct Answers {
    const char* name;
    bool answered;
    std::chrono::milliseconds delay;
};
const Answers answers_at_once{"AnswersAtOnce", true, 0ms};
const Answers answers_late{"AnswersLate", true, 300ms};
const Answers answers_never{"NeverAnswers", false, 0ms};

PtySession::Options answering(const Answers& answers)
{
    PtySession::Options options;
    options.answer_queries = answers.answered;
    options.answer_delay = answers.delay;
    return options;
}

// A run whose keys come from a script or another program, the screen a
// terminal that a shell left in column 1 of row 2, with the job in the
// foreground there: the terminal is only the screen, and cubrix never sets
// it, reads it or asks it anything.
class ScriptAtATerminalTest : public ::testing::Test {
protected:
    // The script from a pipe, or from a file.
    void start(const std::string& script, bool from_file, PtySession::Options options)
    {
        int keys = -1;
        if (from_file) {
            keys = unnamed_file(script);
        } else {
            Pipe ends;
            ASSERT_TRUE(open_pipe(ends));
            ASSERT_TRUE(write_all(ends.write, script));
            close(ends.write);
            keys = ends.read;
        }
        ASSERT_GE(keys, 0);
        options.input_fd = keys;
        start_on(std::move(options));
        close(keys);
    }

    void start_on(PtySession::Options options)
    {
        options.prefill = "$ cubrix\r\n";
        cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
        ASSERT_TRUE(cubrix->started());
    }

    // The run succeeded, and once any answer on its way is in, the terminal
    // has its settings, holds nothing but `typed` for the shell, and was
    // never asked.
    void expect_terminal_left_alone(const std::string& typed)
    {
        auto status = cubrix->wait_exit();
        ASSERT_TRUE(status) << "still running\n" << cubrix->screen();
        EXPECT_TRUE(status->is_code(0)) << status->describe() << "\n" << cubrix->screen();
        cubrix->pump_for(1s);
        EXPECT_TRUE(cubrix->termios_restored());
        EXPECT_EQ(cubrix->output().find(cursor_query), std::string::npos) << "the terminal was asked";
        EXPECT_EQ(cubrix->unread_input(), typed);
    }

    std::unique_ptr<PtySession> cubrix;
};

class ScriptAtATerminalAnswersTest : public ScriptAtATerminalTest,
                                     public ::testing::WithParamInterface<std::tuple<bool, Answers>> {};

// Whatever the terminal would answer, the start counts as the bottom row,
// where a line goes on past column 80: 21 zeros and a 3, which would end
// blank on row 2, are the answer 3.
TEST_P(ScriptAtATerminalAnswersTest, StartCountsAsTheBottomRow)
{
    const auto& [from_file, answers] = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(std::string(21, '0') + "3\r4\r ", from_file, answering(answers)));
    EXPECT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
    expect_terminal_left_alone("");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptAtATerminalAnswersTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(answers_at_once, answers_late, answers_never)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param) ? "File" : "Pipe") + std::get<1>(p.param).name;
                         });

// Keys typed at the terminal are the shell's, those typed before the start
// and those typed while cubrix waits for its script alike.
TEST_F(ScriptAtATerminalTest, KeysTypedBeforeTheStartStayForTheShell)
{
    PtySession::Options options = answering(answers_late);
    options.typed_before_start = "ls";
    ASSERT_NO_FATAL_FAILURE(start("3\r4\r ", false, std::move(options)));
    expect_terminal_left_alone("ls");
}

TEST_F(ScriptAtATerminalTest, KeysTypedWhileItWaitsStayForTheShell)
{
    Pipe keys;
    ASSERT_TRUE(open_pipe(keys));
    PtySession::Options options = answering(answers_late);
    options.input_fd = keys.read;
    ASSERT_NO_FATAL_FAILURE(start_on(std::move(options)));
    close(keys.read);
    ASSERT_TRUE(cubrix->wait_until([&] {
        return cubrix->output().find(cursor_query) != std::string::npos ||
               cubrix->output().find(menu_prompt) != std::string::npos;
    })) << cubrix->screen();
    cubrix->type("echo next", 20ms);
    cubrix->pump_for(500ms);
    ASSERT_TRUE(write_all(keys.write, "3\r4\r "));
    close(keys.write);
    EXPECT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
    expect_terminal_left_alone("echo next");
}

// Another program of the pipeline asks a password on the terminal, as ssh
// or sudo do, while cubrix starts with its keys from that program:
// `password_asker | cubrix` through a shell, the window resized while the
// password is typed. Each of a few runs gets its password whole, shows
// none of it, leaves the terminal echoing and keeps the keys typed for the
// shell.
class PasswordUpstreamTest : public ScriptAtATerminalTest, public ::testing::WithParamInterface<Answers> {
protected:
    void run_pipeline(const std::string& password)
    {
        const int report = unnamed_file();
        ASSERT_GE(report, 0);
        PtySession::Options options = answering(GetParam());
        options.prefill = "$ password_asker | cubrix\r\n";
        std::vector<std::string> pipeline{"-c", "\"$0\" \"$1\" \"$2\" | \"$3\""};
        pipeline.insert(pipeline.end(), {PASSWORD_ASKER_PATH, std::to_string(report), "3\r4\r ", CUBRIX_PATH});
        cubrix = std::make_unique<PtySession>("/bin/sh", std::move(pipeline), std::move(options));
        ASSERT_TRUE(cubrix->started());
        ASSERT_TRUE(cubrix->wait_for_text("Password:")) << cubrix->screen();
        ASSERT_TRUE(cubrix->wait_until([&] { return cubrix->output().find(menu_prompt) != std::string::npos; }));
        // The window is resized while the password is being typed.
        cubrix->pump_for(50ms);
        cubrix->resize(80, 24);
        cubrix->pump_for(50ms);
        cubrix->type(password + "\r", 10ms);
        // Typed once the asker has given the terminal back.
        cubrix->wait_until([&] { return !contents_of(report).empty(); }, 2s);
        cubrix->send("echo next");
        EXPECT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
        ASSERT_NO_FATAL_FAILURE(expect_terminal_left_alone("echo next"));
        EXPECT_EQ(contents_of(report), password);
        EXPECT_EQ(cubrix->output().find(password), std::string::npos) << "the password was shown\n" << cubrix->screen();
        EXPECT_NE(cubrix->current_termios().c_lflag & ECHO, 0U);
        close(report);
    }
};

TEST_P(PasswordUpstreamTest, AskerReadsItsPasswordWholeAndUnseen)
{
    for (int trial = 1; trial <= 3; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_NO_FATAL_FAILURE(run_pipeline("hunter" + std::to_string(trial)));
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PasswordUpstreamTest, ::testing::Values(answers_at_once, answers_late),
                         [](const auto& p) { return std::string(p.param.name); });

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
