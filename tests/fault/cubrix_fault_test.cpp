// The real cubrix binary under what users and systems throw at it: signals
// at every kind of wait, a broken output, a resize in the middle of a line,
// input that ends at every kind of prompt, keys typed while it starts, and
// long waits that must cost no CPU.
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cubrix_session_test.h"
#include "tests/support/program_texts.h"

using namespace std::chrono_literals;

namespace {

// The title and the empty line after it, as a transcript begins.
const std::string title_lines = program_title + "\n\n";
const std::string shell = "/bin/bash";

// The first screen row that starts with the text, or 0.
int row_starting_with(const PtySession& session, const std::string& text)
{
    for (int row = 1; row <= session.rows(); ++row) {
        if (session.line(row).rfind(text, 0) == 0) {
            return row;
        }
    }
    return 0;
}

// A shell line that runs cubrix in place of the shell, so that the session's
// process is cubrix itself.
std::vector<std::string> shell_running(const std::string& redirections)
{
    return {"-c", "exec " + redirections + " '" + std::string(CUBRIX_PATH) + "'"};
}

using FaultTest = CubrixSessionTest;

// --- Signals -------------------------------------------------------------

// The settings a shell may have left: its own erase and interrupt keys,
// no output post-processing of tabs, a line kill. They must come back as
// they were, not as some default.
termios unusual_settings(termios settings)
{
    settings.c_cc[VERASE] = 8;
    settings.c_cc[VINTR] = 7;
    settings.c_cc[VKILL] = 21;
    settings.c_cc[VMIN] = 3;
    settings.c_cc[VTIME] = 2;
    settings.c_lflag |= ECHOE | ECHOK;
    settings.c_iflag |= IXANY;
    settings.c_oflag |= TAB3;
    return settings;
}

struct WaitCase {
    const char* name;
    std::string keys;   // typed at the first prompt to reach the wait
    std::string shown;  // the text that shows the wait is reached
};

const WaitCase waits[] = {
    {"AtThePrompt", "12", menu_prompt + "12"},
    {"AtPressAnyKeyToQuit", "4\r", quit_prompt},
    {"AtTheNotice", "\x03", break_notice},
};

struct SignalCase {
    int signal;
    WaitCase wait;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << sigabbrev_np(c.signal) << " " << c.wait.name; }
};

class SignalFaultTest : public FaultTest, public ::testing::WithParamInterface<SignalCase> {};

// Settings a shell had before cubrix came back exactly, whichever wait the
// signal finds it in; and it dies of the signal, as shells expect.
TEST_P(SignalFaultTest, TerminalIsGivenBackExactly)
{
    const auto& c = GetParam();
    cubrix = std::make_unique<PtySession>(shell, std::vector<std::string>{"-c", "sleep 0.2; exec '" CUBRIX_PATH "'"},
                                          PtySession::Options{});
    ASSERT_TRUE(cubrix->started());
    const termios shell_settings = unusual_settings(cubrix->initial_termios());
    cubrix->set_termios(shell_settings);
    ASSERT_TRUE(cubrix->wait_for_raw_mode()) << cubrix->screen();
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));

    cubrix->send(c.wait.keys);
    ASSERT_TRUE(cubrix->wait_for_text(c.wait.shown)) << cubrix->screen();
    cubrix->pump_for(300ms);  // past the notice's tone, into the key wait
    cubrix->send_signal(c.signal);
    auto status = cubrix->wait_exit();
    ASSERT_TRUE(status) << cubrix->screen();
    EXPECT_TRUE(status->is_signal(c.signal)) << status->describe();
    EXPECT_TRUE(termios_equal(cubrix->current_termios(), shell_settings));
}

std::vector<SignalCase> signal_cases()
{
    std::vector<SignalCase> cases;
    for (int signal : {SIGTERM, SIGHUP}) {
        for (const auto& wait : waits) {
            cases.push_back({signal, wait});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Waits, SignalFaultTest, ::testing::ValuesIn(signal_cases()),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param.signal)) + p.param.wait.name; });

// Standard output a pipe whose reader has gone, the keys still from the
// terminal: the next write ends the run by SIGPIPE, with the terminal
// back as it was, instead of a dialogue that goes on blind.
// A reader that takes the title and the menu prompt and is then gone, so
// that the first write after them breaks, whether they came in one write or
// two.
std::string reader_of_the_start_screen()
{
    return "> >(head -c " + std::to_string(title_lines.size() + menu_prompt.size()) + " >/dev/null)";
}

// The reader took its bytes and is gone, so the credits' lines go nowhere:
// the run dies of SIGPIPE, or, with SIGPIPE ignored, the broken write itself
// ends it as a failure rather than letting it go on blind to a success.
struct BrokenPipeCase {
    const char* name;
    const char* shell_prefix;
    bool by_signal;
};

class BrokenOutputTest : public CubrixSessionTest, public ::testing::WithParamInterface<BrokenPipeCase> {};

TEST_P(BrokenOutputTest, EndsTheRunAndGivesTheTerminalBack)
{
    std::vector<std::string> arguments = shell_running(reader_of_the_start_screen());
    arguments.back() = GetParam().shell_prefix + arguments.back();
    cubrix = std::make_unique<PtySession>(shell, arguments, PtySession::Options{});
    ASSERT_TRUE(cubrix->started());
    ASSERT_TRUE(cubrix->wait_for_raw_mode());
    cubrix->pump_for(300ms);
    cubrix->send("3\r");
    auto status = cubrix->wait_exit(2s);
    ASSERT_TRUE(status) << "still running after its output broke";
    EXPECT_TRUE(GetParam().by_signal ? status->is_signal(SIGPIPE) : status->is_code(1)) << status->describe();
    EXPECT_TRUE(cubrix->termios_restored());
}

INSTANTIATE_TEST_SUITE_P(Pipes, BrokenOutputTest,
                         ::testing::Values(BrokenPipeCase{"SigpipeDefault", "", true},
                                           BrokenPipeCase{"SigpipeIgnored", "trap '' PIPE; ", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Resize ----------------------------------------------------------------

// The size changes while a line is being typed: the line goes on, and what
// follows stands where it should.
TEST_F(FaultTest, ResizeInTheMiddleOfALineKeepsTheDialogueRight)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cubrix->send("1");
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + "1"));
    cubrix->resize(100, 30);
    cubrix->pump_for(100ms);
    cubrix->send("\r");
    ASSERT_NO_FATAL_FAILURE(expect_row(5, prompt_row(sides_prompt)));
    ASSERT_NO_FATAL_FAILURE(expect_cursor(23, 5));

    cubrix->send("1");
    cubrix->resize(70, 20);
    cubrix->pump_for(100ms);
    // Editing still works on the same row after the second change.
    cubrix->send("\x7f"
                 "6\r");
    ASSERT_NO_FATAL_FAILURE(expect_row(8, prompt_row(continue_prompt)));
    EXPECT_EQ(cubrix->line(5), sides_prompt + "6") << cubrix->screen();
    EXPECT_EQ(cubrix->line(6), dice_roll_heading) << cubrix->screen();
    ASSERT_NO_FATAL_FAILURE(expect_cursor(39, 8));

    cubrix->send("2\r");
    ASSERT_NO_FATAL_FAILURE(expect_row(10, menu_row));
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 10));
    cubrix->send("4\r ");
    ASSERT_NO_FATAL_FAILURE(expect_exit(0));
}

// --- End of input ------------------------------------------------------------

struct EndCase {
    const char* name;
    std::string script;
    std::string transcript;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class EndOfInputFaultTest : public ::testing::TestWithParam<EndCase> {};

// A script that stops at a prompt ends the run at once with code 1, the
// prompt's line ended.
TEST_P(EndOfInputFaultTest, EndsWithCodeOneWithinASecond)
{
    const auto& c = GetParam();
    PipedOptions options;
    options.timeout = 1s;
    auto run = run_piped(CUBRIX_PATH, c.script, options);
    ASSERT_TRUE(run.status) << "still running after a second:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(1)) << run.status->describe() << run.errors;
    EXPECT_EQ(run.transcript, c.transcript);
}

// The menu and the operation prompt are the end-to-end suite's; these are
// the others. Sides 1 always roll 1.
INSTANTIATE_TEST_SUITE_P(Prompts, EndOfInputFaultTest,
                         ::testing::Values(EndCase{"AtTheSidesPrompt", "1\n",
                                                   title_lines + menu_prompt + "1\n\n" + sides_prompt + "\n"},
                                           EndCase{"AtTheContinuePrompt", "1\n1\n",
                                                   title_lines + menu_prompt + "1\n\n" + sides_prompt + "1\n" +
                                                       dice_roll_heading + "\n1 \n" + continue_prompt + "\n"},
                                           EndCase{"AtTheFirstNumberPrompt", "2\n",
                                                   title_lines + menu_prompt + "2\n\n" + first_number_prompt + "\n"},
                                           EndCase{"AtTheSecondNumberPrompt", "2\n7\n3\n",
                                                   title_lines + menu_prompt + "2\n\n" + first_number_prompt + "7\n" +
                                                       operation_prompt + "3\n" + second_number_prompt + "\n"},
                                           EndCase{"InTheMiddleOfASecondNumber", "2\n7\n3\n-",
                                                   title_lines + menu_prompt + "2\n\n" + first_number_prompt + "7\n" +
                                                       operation_prompt + "3\n" + second_number_prompt + "-\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- Keys typed while the program starts ------------------------------------

// Keys typed at a terminal before the program is ready are type-ahead and
// never reach the first prompt; "4\r" there would have closed it.
TEST_F(FaultTest, KeysTypedDuringStartAreDiscardedAtATerminal)
{
    PtySession::Options options;
    options.typed_before_start = "4\r";
    cubrix = std::make_unique<PtySession>(CUBRIX_PATH, options);
    ASSERT_TRUE(cubrix->started());
    ASSERT_TRUE(cubrix->wait_for_text(menu_row)) << cubrix->screen();
    const int prompt_row = row_starting_with(*cubrix, "Choose:");
    cubrix->pump_for(200ms);
    EXPECT_EQ(cubrix->line(prompt_row), menu_row) << cubrix->screen();

    cubrix->send("3\r");
    ASSERT_TRUE(cubrix->wait_for_text(credits_outlook)) << cubrix->screen();
    EXPECT_EQ(cubrix->line(prompt_row), menu_prompt + "3") << cubrix->screen();
    EXPECT_EQ(row_starting_with(*cubrix, "Thanks for using"), 0) << cubrix->screen();
    cubrix->send("4\r ");
    ASSERT_NO_FATAL_FAILURE(expect_exit(0));
}

// Keys in a pipe are the script's answers, all of them, even with the
// screen a terminal.
TEST_F(FaultTest, KeysPipedBeforeStartAreAllAnsweredOnTheScreen)
{
    cubrix = std::make_unique<PtySession>(shell, shell_running("< <(printf '3\\n2\\n7\\n3\\n6\\n4\\n ')"),
                                          PtySession::Options{});
    ASSERT_TRUE(cubrix->started());
    auto status = cubrix->wait_exit();
    ASSERT_TRUE(status) << cubrix->screen();
    EXPECT_TRUE(status->is_code(0)) << status->describe() << "\n" << cubrix->screen();
    EXPECT_EQ(cubrix->lines(1, 18),
              (std::vector<std::string>{program_title, "", menu_prompt + "3", "", credits_authors, credits_outlook, "",
                                        menu_prompt + "2", "", first_number_prompt + "7", operation_prompt + "3",
                                        second_number_prompt + "6", "42", "", menu_prompt + "4", "", farewell_thanks,
                                        quit_prompt}))
        << cubrix->screen();
}

// --- No CPU while waiting ------------------------------------------------------

struct IdleCase {
    const char* name;
    std::string redirections;  // of standard input, for the shell
    std::string keys;          // typed once it is up
    std::string shown;         // shows that the wait is reached
    friend void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }
};

class IdleFaultTest : public FaultTest, public ::testing::WithParamInterface<IdleCase> {};

// A resource bound, not a timing: about two seconds of waiting cost almost
// no CPU time.
TEST_P(IdleFaultTest, WaitingUsesNoCpu)
{
    const auto& c = GetParam();
    cubrix = std::make_unique<PtySession>(shell, shell_running(c.redirections), PtySession::Options{});
    ASSERT_TRUE(cubrix->started());
    // Keys typed before the prompt would be type-ahead.
    ASSERT_TRUE(cubrix->wait_for_text(menu_row)) << cubrix->screen();
    cubrix->send(c.keys);
    ASSERT_TRUE(cubrix->wait_for_text(c.shown)) << cubrix->screen();
    cubrix->pump_for(400ms);  // the notice's tone is over
    const double before = cubrix->cpu_seconds();
    ASSERT_GE(before, 0.0);
    cubrix->pump_for(2s);
    EXPECT_LT(cubrix->cpu_seconds() - before, 0.05);
    EXPECT_TRUE(cubrix->running());
}

// The menu prompt at a terminal is the end-to-end suite's.
INSTANTIATE_TEST_SUITE_P(Waits, IdleFaultTest,
                         ::testing::Values(IdleCase{"AtPressAnyKeyToQuit", "", "4\r", quit_prompt},
                                           IdleCase{"AtTheNotice", "", "\x03", break_notice},
                                           IdleCase{"AtAPromptFedByAnIdlePipe", "< <(printf '1\\n'; sleep 10)", "",
                                                    prompt_row(sides_prompt)}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
