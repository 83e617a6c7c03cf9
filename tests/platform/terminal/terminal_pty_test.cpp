// The real terminal services, driven by the console probe in a
// pseudo-terminal read by libvterm, and with a pipe in and a file out.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/esc_time.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

std::string repeat(std::string_view s, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += s;
    }
    return result;
}

std::string line_ends(int count)
{
    return repeat("\r\n", count);
}

PtySession::Options terminal(int columns, std::string prefill = "", std::string lang = "C.UTF-8")
{
    PtySession::Options options;
    options.columns = columns;
    options.prefill = std::move(prefill);
    options.lang = std::move(lang);
    return options;
}

std::size_t count_of(std::string_view haystack, std::string_view needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

class ProbeTest : public ::testing::Test {
protected:
    void start(PtySession::Options options = {}, const std::string& program = CONSOLE_PROBE_PATH,
               std::vector<std::string> arguments = {})
    {
        probe = std::make_unique<PtySession>(program, std::move(arguments), std::move(options));
        ASSERT_TRUE(probe->started());
        ASSERT_TRUE(probe->wait_for_text("@")) << probe->screen();
        ASSERT_TRUE(probe->wait_for_raw_mode());
    }

    // Sends commands that end in "!p;" and waits for that report.
    void report_after(std::string_view commands)
    {
        auto reports = count_of(probe->output(), "@");
        probe->send(std::string(commands) + "!p;");
        ASSERT_TRUE(probe->wait_until([&] {
            return count_of(probe->output(), "@") > reports && probe->cursor_column() > 1;
        })) << probe->screen();
    }

    // Sends the keys and then 'z', and gives back the echo of the keys.
    std::string echo_of(std::string_view keys)
    {
        probe->send(keys);
        return echo_so_far();
    }

    std::string echo_so_far()
    {
        probe->send("z");
        probe->wait_for_text("122");
        std::string echo = probe->line(2);
        return echo.ends_with(" 122") ? echo.substr(0, echo.size() - 4) : "(no end: " + echo + ")";
    }

    std::unique_ptr<PtySession> probe;
};

// --- The screen behaves as the PC text screen ----------------------------------

class WrapTest : public ProbeTest, public ::testing::WithParamInterface<int> {};

TEST_P(WrapTest, CharacterInTheLastColumnPutsTheCursorOnTheNextRowAtOnce)
{
    const int width = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(terminal(width)));
    ASSERT_EQ(probe->line(1), "@1,1");

    // The cursor itself moves on, not only the next character written:
    // a terminal's deferred wrap would leave it in the last column.
    probe->send("!w " + std::to_string(width) + ";");
    EXPECT_TRUE(probe->wait_until([&] { return probe->cursor_column() == 1 && probe->cursor_row() == 3; }))
        << probe->screen();
    ASSERT_NO_FATAL_FAILURE(report_after(""));
    EXPECT_EQ(probe->line(2), std::string(static_cast<std::size_t>(width), 'x')) << probe->screen();
    EXPECT_EQ(probe->line(3), "@1,3") << probe->screen();
    EXPECT_EQ(probe->cursor_row(), 3);

    // A write that runs over the edge goes on in column 1 of the next row.
    ASSERT_NO_FATAL_FAILURE(report_after("!n;!w " + std::to_string(width + 3) + ";"));
    EXPECT_EQ(probe->line(4), std::string(static_cast<std::size_t>(width), 'x')) << probe->screen();
    EXPECT_EQ(probe->line(5), "xxx@4,5") << probe->screen();
}

TEST_P(WrapTest, OnTheBottomRowTheScreenScrollsAndTheRowStays)
{
    const int width = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(terminal(width, line_ends(24))));
    // The start line's own line end scrolled once already.
    ASSERT_EQ(probe->line(24), "@1,25") << probe->screen();
    const int scrolled = probe->scrolled_rows();

    probe->send("!w " + std::to_string(width) + ";");
    EXPECT_TRUE(probe->wait_until([&] {
        return probe->scrolled_rows() == scrolled + 1 && probe->cursor_column() == 1;
    })) << probe->screen();
    EXPECT_EQ(probe->cursor_row(), 25);
    ASSERT_NO_FATAL_FAILURE(report_after(""));
    EXPECT_EQ(probe->line(23), "@1,25") << probe->screen();
    EXPECT_EQ(probe->line(24), std::string(static_cast<std::size_t>(width), 'x')) << probe->screen();
    EXPECT_EQ(probe->line(25), "@1,25") << probe->screen();
    EXPECT_EQ(probe->scrolled_rows(), scrolled + 1);

    ASSERT_NO_FATAL_FAILURE(report_after("!n;!w " + std::to_string(width + 2) + ";"));
    EXPECT_EQ(probe->line(24), std::string(static_cast<std::size_t>(width), 'x')) << probe->screen();
    EXPECT_EQ(probe->line(25), "xx@3,25") << probe->screen();
    EXPECT_EQ(probe->scrolled_rows(), scrolled + 3);
}

INSTANTIATE_TEST_SUITE_P(Widths, WrapTest, ::testing::Values(80, 100));

struct StartCase {
    const char* name;
    std::string prefill;
    int row;           // where the start line stands once written
    std::string line;  // what that row shows
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartPositionTest : public ProbeTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartPositionTest, IsKnownFromTheFirstQuestion)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(terminal(80, c.prefill)));
    EXPECT_EQ(probe->line(c.row), c.line) << probe->screen();
}

INSTANTIATE_TEST_SUITE_P(Starts, StartPositionTest,
                         ::testing::Values(StartCase{"MidRow", "abc", 1, "abc@4,1"},
                                           StartCase{"MidScreen", "\r\n\r\nhello", 3, "hello@6,3"},
                                           StartCase{"BottomRow", line_ends(24), 24, "@1,25"},
                                           StartCase{"BottomRowMidRow", line_ends(24) + "abcdef", 24, "abcdef@7,25"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The start's question is answered while the first lines go out; the
// position they reach from where the program started is known all the same.
struct WrittenFirstCase {
    const char* name;
    std::string prefill;
    std::string first;  // written before the position is asked for, '|' a line end
    int row;            // where the report stands once the probe's own line end scrolled
    std::string line;
    friend void PrintTo(const WrittenFirstCase& c, std::ostream* os) { *os << c.name; }
};

class WrittenFirstTest : public ::testing::TestWithParam<WrittenFirstCase> {};

TEST_P(WrittenFirstTest, PositionCountsFromWhereTheProgramStarted)
{
    const auto& c = GetParam();
    PtySession probe(CONSOLE_PROBE_PATH, {c.first}, terminal(80, c.prefill));
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.wait_for_text("@")) << probe.screen();
    ASSERT_TRUE(probe.wait_until([&] { return probe.line(c.row) == c.line; })) << probe.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WrittenFirstTest,
    ::testing::Values(WrittenFirstCase{"MidRowNoLineEnd", "abc", "de", 1, "abcde@6,1"},
                      WrittenFirstCase{"MidScreen", "\r\n\r\nhello", "ab||cd", 5, "cd@3,5"},
                      WrittenFirstCase{"NearTheBottom", line_ends(22), "a|b|c|d", 24, "d@2,25"},
                      WrittenFirstCase{"BottomRow", line_ends(24), "ab|cd", 24, "cd@3,25"},
                      // The terminal wraps these rows itself, before the
                      // position is known.
                      WrittenFirstCase{"RunsPastTheLastColumn", std::string(70, 'p'), "abcdefghijklmn|cd", 3, "cd@3,3"},
                      WrittenFirstCase{"EndsInTheLastColumn", std::string(66, 'p'), "abcdefghijklmn", 2, "@1,2"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProbeTest, CursorIsTrackedWithoutAskingTheTerminalForEachKey)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->send("hello, world");
    ASSERT_NO_FATAL_FAILURE(report_after("!n;!w 85;!m 10,6;"));
    EXPECT_EQ(probe->cells(6, 10, 14), "@10,6") << probe->screen();
    EXPECT_LE(count_of(probe->output(), "\x1b[6n"), 1u);
}

struct MoveCase {
    const char* name;
    int columns;
    std::string commands;
    int column;  // where the report must stand, on row 5
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class MoveTest : public ProbeTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesOnTheScreenAreAppliedAndMovesOffItAreNot)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(terminal(c.columns)));
    ASSERT_NO_FATAL_FAILURE(report_after("!m 10,5;" + c.commands));
    const std::string report = "@" + std::to_string(c.column) + ",5";
    EXPECT_EQ(probe->cells(5, c.column, c.column + static_cast<int>(report.size()) - 1), report) << probe->screen();
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveTest,
                         ::testing::Values(MoveCase{"NearTheRightEdge", 80, "!m 75,5;", 75},
                                           MoveCase{"PastTheLastColumn", 80, "!m 81,5;", 10},
                                           MoveCase{"ColumnZero", 80, "!m 0,5;", 10},
                                           MoveCase{"PastTheBottomRow", 80, "!m 5,26;", 10},
                                           MoveCase{"WideTerminal", 100, "!m 95,5;", 95}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProbeTest, ResizeIsTakenIntoAccount)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->resize(100, 30);
    probe->pump_for(200ms);
    ASSERT_NO_FATAL_FAILURE(report_after("!m 90,28;"));
    EXPECT_EQ(probe->cells(28, 90, 95), "@90,28") << probe->screen();
}

TEST_F(ProbeTest, ClearToTheEndOfTheRowKeepsTheCursor)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(report_after("!w 20;!m 5,2;!c;"));
    EXPECT_EQ(probe->line(2), "xxxx@5,2") << probe->screen();
}

struct GlyphCase {
    const char* name;
    std::string lang;
    friend void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }
};

class GlyphTest : public ProbeTest, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(GlyphTest, BoxCharactersShowInTheTerminalsOwnEncoding)
{
    ASSERT_NO_FATAL_FAILURE(start(terminal(80, "", GetParam().lang)));
    ASSERT_NO_FATAL_FAILURE(report_after("!t;"));
    EXPECT_EQ(probe->line(2), "─┘└@4,2") << probe->screen();
}

INSTANTIATE_TEST_SUITE_P(Locales, GlyphTest,
                         ::testing::Values(GlyphCase{"Utf8", "C.UTF-8"}, GlyphCase{"LineDrawingSet", "C"}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Keys ------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::string bytes;
    std::string echo;  // "0 other": 0 and a code that is neither 75 nor 77
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class KeyTest : public ProbeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, BytesFromTheTerminalGiveKeyCodes)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    std::string echo = echo_of(c.bytes);
    if (c.echo == "0 other") {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(echo, m, std::regex("0 ([0-9]+)"))) << echo;
        EXPECT_NE(m[1], "75");
        EXPECT_NE(m[1], "77");
    } else {
        EXPECT_EQ(echo, c.echo);
    }
    EXPECT_TRUE(probe->running());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"LeftArrow", "\x1b[D", "0 75"}, KeyCase{"LeftArrowApplicationMode", "\x1bOD", "0 75"},
                      KeyCase{"RightArrow", "\x1b[C", "0 77"}, KeyCase{"RightArrowApplicationMode", "\x1bOC", "0 77"},
                      KeyCase{"UpArrow", "\x1b[A", "0 other"}, KeyCase{"DownArrow", "\x1bOB", "0 other"},
                      KeyCase{"Home", "\x1b[H", "0 other"}, KeyCase{"EndAsTilde", "\x1b[4~", "0 other"},
                      KeyCase{"Insert", "\x1b[2~", "0 other"}, KeyCase{"Delete", "\x1b[3~", "0 other"},
                      KeyCase{"PageUp", "\x1b[5~", "0 other"}, KeyCase{"F1", "\x1bOP", "0 other"},
                      KeyCase{"F12", "\x1b[24~", "0 other"}, KeyCase{"ShiftUp", "\x1b[1;2A", "0 other"},
                      KeyCase{"CtrlF5", "\x1b[15;5~", "0 other"}, KeyCase{"CtrlC", "\x03", "3"},
                      KeyCase{"EraseKey", "\x7f", "8"}, KeyCase{"CtrlH", "\x08", "8"}, KeyCase{"Enter", "\r", "13"},
                      KeyCase{"Tab", "\t", "9"}, KeyCase{"CtrlS", "\x13", "19"}, KeyCase{"CtrlQ", "\x11", "17"},
                      KeyCase{"CtrlZ", "\x1a", "26"}, KeyCase{"CtrlV", "\x16", "22"},
                      KeyCase{"CtrlBackslash", "\x1c", "28"}, KeyCase{"HighByte", "\xe9", "233"},
                      KeyCase{"TwoKeysAtOnce", "a\x1b[Db", "97 0 75 98"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProbeTest, LoneEscIsAKeyOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->send("\x1b");
    // The probe echoes every key at once, so the Esc shows without another key.
    EXPECT_TRUE(probe->wait_for_text("27", 2s)) << probe->screen();
    EXPECT_EQ(echo_so_far(), "27");
}

TEST_F(ProbeTest, SequenceSplitAcrossReadsDecodesTheSame)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->type("\x1b[D", well_inside_the_esc_time);
    probe->type("\x1b[15~", well_inside_the_esc_time);
    probe->type("\x1bOC", well_inside_the_esc_time);
    std::string echo = echo_so_far();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(echo, m, std::regex("0 75 0 ([0-9]+) 0 77"))) << echo;
    EXPECT_NE(m[1], "75");
    EXPECT_NE(m[1], "77");
}

// A person who presses Esc and then types "[D" is well past the pause a
// terminal leaves between the bytes of one key: three keys, not a Left arrow.
TEST_F(ProbeTest, EscFollowedByKeysAfterAPauseIsALoneEsc)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->send("\x1b");
    probe->pump_for(well_past_the_esc_time);
    probe->send("[D");
    EXPECT_EQ(echo_so_far(), "27 91 68");
}

// --- The terminal given back -----------------------------------------------------

// Whether the signal's default action ends a process, found on a throwaway
// child that has the default for it and raises it. A number that takes no
// handler (SIGKILL, SIGSTOP, those the C library keeps for itself) is not
// a program's to give anything back on, and counts as not ending.
bool default_action_ends(int signal)
{
    pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = [](int) {};
        if (sigaction(signal, &action, nullptr) != 0) {
            _exit(2);
        }
        action.sa_handler = SIG_DFL;
        sigaction(signal, &action, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(signal);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

std::vector<int> signals_that_end_by_default()
{
    std::vector<int> result;
    for (int s = 1; s < NSIG; ++s) {
        if (default_action_ends(s)) {
            result.push_back(s);
        }
    }
    return result;
}

std::string signal_name(int signal)
{
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
        if (signal == SIGRTMAX) {
            return "RTMAX";
        }
        return signal == SIGRTMIN ? "RTMIN" : "RTMINplus" + std::to_string(signal - SIGRTMIN);
    }
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? name : "SIG" + std::to_string(signal);
}

class SignalTest : public ProbeTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, TerminalIsRestoredAndTheProcessDiesOfTheSignal)
{
    const int signal = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_FALSE(probe->termios_restored());
    probe->send_signal(signal);
    auto status = probe->wait_exit();
    ASSERT_TRUE(status) << probe->screen();
    EXPECT_TRUE(status->is_signal(signal)) << status->describe();
    EXPECT_TRUE(probe->termios_restored());
}

// Every number whose default action ends a process, the faults and the
// real-time signals too.
INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, SignalTest, ::testing::ValuesIn(signals_that_end_by_default()),
                         [](const auto& p) { return signal_name(p.param); });

TEST_F(ProbeTest, SignalsIgnoredAtStartStayIgnored)
{
    // SIGHUP as nohup leaves it, a Linux signal and a real-time one.
    const std::string trap = "trap '' HUP PWR RTMIN+2; exec '" + std::string(CONSOLE_PROBE_PATH) + "'";
    ASSERT_NO_FATAL_FAILURE(start({}, "/bin/bash", {"-c", trap}));
    for (int signal : {SIGHUP, SIGPWR, SIGRTMIN + 2}) {
        probe->send_signal(signal);
    }
    EXPECT_EQ(echo_of("a"), "97");
    EXPECT_TRUE(probe->running());
}

TEST_F(ProbeTest, TerminalIsRestoredOnANormalExitWithItsCode)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->send("!e 3;");
    auto status = probe->wait_exit();
    ASSERT_TRUE(status) << probe->screen();
    EXPECT_TRUE(status->is_code(3)) << status->describe();
    EXPECT_TRUE(probe->termios_restored());
}

TEST_F(ProbeTest, RawModeIsAppliedAgainAfterContinue)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->send_signal(SIGSTOP);
    probe->pump_for(100ms);
    // As a shell does while the job is stopped.
    probe->set_termios(probe->initial_termios());
    probe->send_signal(SIGCONT);
    ASSERT_TRUE(probe->wait_for_raw_mode()) << "canonical mode after SIGCONT";
    EXPECT_EQ(echo_of("\x03"), "3");
}

TEST_F(ProbeTest, WaitingForAKeyUsesNoCpu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    probe->pump_for(100ms);
    const double before = probe->cpu_seconds();
    ASSERT_GE(before, 0.0);
    probe->pump_for(3s);
    const double used = probe->cpu_seconds() - before;
    EXPECT_LT(used, 0.05);
    EXPECT_TRUE(probe->running());
}

// --- A pipe in and a file out ----------------------------------------------------

TEST(ProbePipeTest, TranscriptIsPlainText)
{
    // Line ends of three kinds, an arrow, moves both ways, a clear and a
    // tone. The clear from column 1 empties the row the keys were echoed
    // on, so the transcript shows only what was written there after it.
    auto run = run_piped(CONSOLE_PROBE_PATH, "!m 30,2;!p;!n;a\nb\rc\r\nd\x1b[D!w 5;!m 1,3;!c;!b;\x1b");
    ASSERT_TRUE(run.status) << "still running";
    EXPECT_TRUE(run.status->is_code(0)) << run.status->describe() << run.errors;
    EXPECT_EQ(run.transcript.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.transcript.find('\a'), std::string::npos);
    EXPECT_EQ(run.transcript, "@1,1\n" + std::string(29, ' ') +
                                  "@30,2\n"
                                  "27 <end>\n");
}

struct PipeGlyphCase {
    const char* name;
    std::string lang;
    std::string glyphs;
    friend void PrintTo(const PipeGlyphCase& c, std::ostream* os) { *os << c.name; }
};

class ProbePipeGlyphTest : public ::testing::TestWithParam<PipeGlyphCase> {};

TEST_P(ProbePipeGlyphTest, BoxCharactersFollowTheLocale)
{
    PipedOptions options;
    options.lang = GetParam().lang;
    auto run = run_piped(CONSOLE_PROBE_PATH, "!t;", options);
    ASSERT_TRUE(run.status) << "still running";
    EXPECT_EQ(run.transcript, "@1,1\n" + GetParam().glyphs + "<end>\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, ProbePipeGlyphTest,
                         ::testing::Values(PipeGlyphCase{"Utf8", "C.UTF-8", "─┘└"}, PipeGlyphCase{"Ascii", "C", "-++"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
