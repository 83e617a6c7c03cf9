// The real cubrix binary as a job of a shell with job control: it sets raw
// mode, asks the cursor position and writes only while it is the
// terminal's foreground job.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/cubrix_session_test.h"
#include "tests/support/job_shell.h"
#include "tests/support/program_texts.h"

using namespace std::chrono_literals;

namespace {

const std::string not_foreground_message = "cubrix: not the terminal's foreground job\r\n";

// The row of the menu prompt after the credits.
constexpr int second_menu_row = 8;

bool raw_mode(const termios& settings)
{
    return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/cubrix-job-XXXXXX";
        ASSERT_NE(mkdtemp(path.data()), nullptr);
        directory_ = path;
        ASSERT_EQ(mkfifo(commands_path().c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(reports_path().c_str(), 0600), 0);
        // Neither end waits for the shell to open its own.
        reports_ = open(reports_path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        commands_ = open(commands_path().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(reports_, 0);
        ASSERT_GE(commands_, 0);
    }

    void TearDown() override
    {
        if (job > 0) {
            kill(-job, SIGKILL);
        }
        shell.reset();
        if (reports_ >= 0) {
            close(reports_);
        }
        if (commands_ >= 0) {
            close(commands_);
        }
        unlink(commands_path().c_str());
        unlink(reports_path().c_str());
        rmdir(directory_.c_str());
    }

    // Starts the shell, which starts cubrix as its job.
    void start(const std::vector<std::string>& options, const std::string& lang = "C.UTF-8")
    {
        std::vector<std::string> arguments{commands_path(), reports_path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--", CUBRIX_PATH});
        PtySession::Options terminal;
        terminal.lang = lang;
        shell = std::make_unique<PtySession>(JOB_SHELL_PATH, arguments, terminal);
        ASSERT_TRUE(shell->started());
        editing = line_editing_settings(shell->initial_termios());
        if (std::find(options.begin(), options.end(), "--tostop") != options.end()) {
            editing.c_lflag |= TOSTOP;
        }
        const std::string first = next_report();
        ASSERT_TRUE(first.starts_with("started ")) << first;
        job = std::stoi(first.substr(8));
    }

    // Started in the foreground and through the credits once, the second
    // menu prompt waiting for a key: the start's cursor answer is read by
    // then, and the job is blocked reading the next key, where a stop finds
    // it when a person is at the keyboard.
    void start_waiting_at_the_menu(const std::vector<std::string>& options = {}, const std::string& lang = "C.UTF-8")
    {
        ASSERT_NO_FATAL_FAILURE(start(options, lang));
        ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(3));
        shell->send("3\r");
        ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(second_menu_row));
        ASSERT_TRUE(shell->wait_until([&] { return process_blocked_in(job, SYS_read); })) << "not waiting for a key";
    }

    // Stopped in the pause after Ctrl-C's mark and continued in the
    // background: the line end and the notice that follow wait to be
    // written. `written` is how much was written before the stop.
    void continue_in_the_background_in_the_ctrl_c_pause(std::size_t& written)
    {
        ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu());
        shell->send("\x03");
        ASSERT_TRUE(shell->wait_until([&] {
            return shell->line(second_menu_row) == menu_prompt + ctrl_c_echo &&
                   process_blocked_in(job, SYS_clock_nanosleep);
        })) << shell->screen();
        command("stop");
        ASSERT_EQ(next_change(), "stopped STOP");

        written = shell->output().size();
        command("bg");
        EXPECT_EQ(next_change(), "stopped TTOU");
        shell->pump_for(100ms);
        EXPECT_EQ(shell->output().substr(written), "");
        expect_the_shells_settings();
    }

    void command(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(commands_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The job's next change other than a continue, reading the terminal
    // meanwhile. A continue is not always seen: a job stopped again at once
    // is reported stopped only.
    std::string next_change()
    {
        for (;;) {
            std::string report = next_report();
            if (report != "continued") {
                return report;
            }
        }
    }

    void expect_menu_in_raw_mode(int row)
    {
        ASSERT_TRUE(shell->wait_until([&] {
            return shell->line(row) == menu_row && shell->cursor_column() == 59 && raw_mode(shell->current_termios());
        })) << "menu in raw mode on row "
            << row << "\n"
            << shell->screen();
    }

    // The credits, then closing: the job has the terminal and takes keys.
    void expect_keys_work_and_close(int menu_row_now)
    {
        shell->send("3\r");
        ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(menu_row_now + 5));
        EXPECT_EQ(shell->line(menu_row_now + 3), credits_outlook) << shell->screen();
        shell->send("4\r");
        ASSERT_TRUE(shell->wait_for_text(quit_prompt)) << shell->screen();
        shell->send(" ");
        EXPECT_EQ(next_change(), "exited 0");
        auto status = shell->wait_exit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->is_code(0)) << status->describe();
        // The settings the shell gave the job the terminal with.
        EXPECT_TRUE(shell->termios_restored());
    }

    void expect_the_shells_settings()
    {
        EXPECT_TRUE(termios_equal(shell->current_termios(), editing)) << "not the shell's line editor's settings";
    }

    std::unique_ptr<PtySession> shell;
    termios editing{};
    pid_t job = -1;  // its process and its group

    // A path in the test's own directory; whoever makes a file there
    // removes it.
    std::string path_of(const std::string& name) const { return directory_ + "/" + name; }

private:
    std::string commands_path() const { return directory_ + "/commands"; }
    std::string reports_path() const { return directory_ + "/reports"; }

    std::string next_report()
    {
        shell->wait_until([&] {
            read_reports();
            return taken_ < received_.size();
        });
        return taken_ < received_.size() ? received_[taken_++] : "(no report)";
    }

    void read_reports()
    {
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(reports_, buffer, sizeof buffer)) > 0) {
            partial_.append(buffer, static_cast<std::size_t>(got));
        }
        for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
            received_.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }

    std::string directory_;
    int commands_ = -1;
    int reports_ = -1;
    std::string partial_;
    std::vector<std::string> received_;
    std::size_t taken_ = 0;
};

TEST_F(JobTest, StartedInTheBackgroundItWaitsStoppedUntilItIsInTheForeground)
{
    ASSERT_NO_FATAL_FAILURE(start({"--background"}));
    EXPECT_EQ(next_change(), "stopped TTOU");
    shell->pump_for(100ms);
    EXPECT_EQ(shell->output(), "");
    expect_the_shells_settings();

    command("fg");
    ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(3));
    EXPECT_EQ(shell->line(1), program_title);
    expect_keys_work_and_close(3);
}

TEST_F(JobTest, ContinuedInTheBackgroundItWaitsStoppedAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu());
    command("stop");
    EXPECT_EQ(next_change(), "stopped STOP");
    expect_the_shells_settings();

    const auto written = shell->output().size();
    command("bg");
    EXPECT_EQ(next_change(), "stopped TTOU");
    shell->pump_for(100ms);
    // Not even the cursor query, whose answer the shell would read as typed.
    EXPECT_EQ(shell->output().substr(written), "");
    expect_the_shells_settings();
    EXPECT_EQ(shell->unread_input(), "");

    command("fg");
    ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(second_menu_row));
    expect_keys_work_and_close(second_menu_row);
}

TEST_F(JobTest, ContinuedInTheBackgroundInAPauseItWritesNothingMore)
{
    std::size_t written = 0;
    ASSERT_NO_FATAL_FAILURE(continue_in_the_background_in_the_ctrl_c_pause(written));

    command("fg");
    ASSERT_TRUE(shell->wait_for_text(break_notice)) << shell->screen();
    ASSERT_TRUE(shell->wait_until([&] { return raw_mode(shell->current_termios()); }));
    shell->send("a");
    EXPECT_EQ(next_change(), "exited 1");
    ASSERT_TRUE(shell->wait_exit());
    EXPECT_TRUE(shell->termios_restored());
}

TEST_F(JobTest, EndedWithOutputWaitingInTheBackgroundItWritesNothing)
{
    std::size_t written = 0;
    ASSERT_NO_FATAL_FAILURE(continue_in_the_background_in_the_ctrl_c_pause(written));

    command("term");
    EXPECT_EQ(next_change(), "killed TERM");
    ASSERT_TRUE(shell->wait_exit());
    EXPECT_EQ(shell->output().substr(written), "");
    expect_the_shells_settings();
}

TEST_F(JobTest, EndedInTheBackgroundItLeavesTheShellsSettings)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu());
    command("stop");
    EXPECT_EQ(next_change(), "stopped STOP");
    const auto written = shell->output().size();

    command("term");
    EXPECT_EQ(next_change(), "killed TERM");
    auto status = shell->wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(shell->output().substr(written), "");
    expect_the_shells_settings();
}

// --- Stopped from outside, then brought back ---------------------------------

// A stop signal sent from outside (`kill -TTIN %1`), not typed: the job
// stops, by that signal as the shell reports it, and `fg` brings it back at
// its prompt.
struct OutsideStopCase {
    const char* name;
    int signal;
    const char* stopped;  // the shell's report
    friend void PrintTo(const OutsideStopCase& c, std::ostream* os) { *os << c.name; }
};

class OutsideStopTest : public JobTest, public ::testing::WithParamInterface<OutsideStopCase> {};

TEST_P(OutsideStopTest, ItStopsAndGoesOnAtItsPromptAfterFg)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu());
    command("kill " + std::to_string(GetParam().signal));
    ASSERT_EQ(next_change(), GetParam().stopped);
    expect_the_shells_settings();

    command("fg");
    ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(second_menu_row));
    expect_keys_work_and_close(second_menu_row);
}

// The terminal is given back as the job stops, also for a shell that
// leaves the settings as a stopped job left them (dash, whose next command
// line would not be echoed on a raw terminal).
TEST_P(OutsideStopTest, ItGivesTheTerminalBackToAShellThatKeepsTheSettings)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu({"--keep-settings"}));
    command("kill " + std::to_string(GetParam().signal));
    ASSERT_EQ(next_change(), GetParam().stopped);
    ASSERT_TRUE(shell->termios_restored()) << "the terminal left raw";

    command("fg");
    ASSERT_NO_FATAL_FAILURE(expect_menu_in_raw_mode(second_menu_row));
    expect_keys_work_and_close(second_menu_row);
}

INSTANTIATE_TEST_SUITE_P(Jobs, OutsideStopTest,
                         ::testing::Values(OutsideStopCase{"Tstp", SIGTSTP, "stopped TSTP"},
                                           OutsideStopCase{"Ttin", SIGTTIN, "stopped TTIN"},
                                           OutsideStopCase{"Ttou", SIGTTOU, "stopped TTOU"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Keys from a pipe or a file, so no raw keyboard, and the transcript a pipe:
// a stop from outside (`kill -TTIN %1`) stops the run by the signal's own
// action, as the shell reports it, and a SIGCONT lets it go on to its end.
// From a live pipe it is stopped waiting for a key; from a file, waiting for
// its reader, who has not read yet.
class ScriptStopTest : public JobTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        close_fd(keys);
        close_fd(transcript);
        unlink(path_of("keys").c_str());
        unlink(path_of("transcript").c_str());
        JobTest::TearDown();
    }

    // Reads the transcript until it holds the text, or the time is up.
    bool transcript_shows(const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            read_within(transcript, 100ms, seen);
        }
        return seen.find(text) != std::string::npos;
    }

    int keys = -1;
    int transcript = -1;
    std::string seen;
};

TEST_P(ScriptStopTest, ItStopsAsTheSignalStopsItAndGoesOnAfterSigcont)
{
    const bool from_file = GetParam();
    const std::string credits = std::string("3\n");
    ASSERT_EQ(mkfifo(path_of("transcript").c_str(), 0600), 0);
    // Opened first, so that the job's own opening does not wait for it.
    transcript = open(path_of("transcript").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(transcript, 0);
    if (from_file) {
        // Credits enough to fill the transcript's pipe several times over.
        std::string script;
        for (int i = 0; i < 2000; ++i) {
            script += credits;
        }
        script += "4\n ";
        keys = open(path_of("keys").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_TRUE(write_all(keys, script));
        close_fd(keys);
    } else {
        ASSERT_EQ(mkfifo(path_of("keys").c_str(), 0600), 0);
        keys = open(path_of("keys").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(keys, 0);
        ASSERT_TRUE(write_all(keys, credits));
    }
    ASSERT_NO_FATAL_FAILURE(start({"--input=" + path_of("keys"), "--output=" + path_of("transcript")}));
    if (from_file) {
        ASSERT_TRUE(shell->wait_until([&] { return process_blocked_in(job, SYS_write); })) << "not waiting to write";
    } else {
        ASSERT_TRUE(transcript_shows(credits_outlook + "\n\n" + menu_prompt)) << seen;
        ASSERT_TRUE(shell->wait_until([&] { return process_blocked_in(job, SYS_read); })) << "not waiting for a key";
    }

    command("kill " + std::to_string(SIGTTIN));
    ASSERT_EQ(next_change(), "stopped TTIN");
    command("bg");
    if (!from_file) {
        ASSERT_TRUE(write_all(keys, "4\n "));
    }
    EXPECT_TRUE(transcript_shows(quit_prompt + "\n"))
        << seen.substr(seen.size() - std::min<std::size_t>(seen.size(), 200));
    EXPECT_EQ(next_change(), "exited 0");
    ASSERT_TRUE(shell->wait_exit());
}

INSTANTIATE_TEST_SUITE_P(Jobs, ScriptStopTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "KeysFromAFile" : "KeysFromAPipe"); });

// While the job is stopped the shell writes its lines and the cursor ends
// elsewhere; after `fg` the line is edited where the cursor now stands, so
// Backspace erases the character just typed there.
TEST_F(JobTest, AfterAStopAndFgTheLineIsEditedWhereTheCursorNowStands)
{
    ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu());
    command("stop");
    EXPECT_EQ(next_change(), "stopped STOP");
    shell->write_as_another_program("\r\n[1]+  Stopped                 cubrix\r\n$ fg\r\ncubrix\r\n");
    constexpr int row = second_menu_row + 4;
    ASSERT_TRUE(shell->wait_until([&] { return shell->cursor_row() == row && shell->cursor_column() == 1; }))
        << shell->screen();

    command("fg");
    ASSERT_TRUE(shell->wait_until([&] { return raw_mode(shell->current_termios()); }));
    struct Step {
        std::string key;
        std::string shown;  // the row, the cursor right behind it
    };
    for (const Step& step : {Step{"4", "4"}, Step{"7", "47"}, Step{"\x7f", "4"}}) {
        shell->send(step.key);
        ASSERT_TRUE(shell->wait_until([&] {
            return shell->line(row) == step.shown && shell->cursor_column() == static_cast<int>(step.shown.size()) + 1;
        })) << "showing "
            << step.shown << "\n"
            << shell->screen();
    }
    EXPECT_EQ(shell->line(second_menu_row), menu_row) << shell->screen();

    // The 4 typed after the stop is the answer: the program closes.
    shell->send("\r");
    ASSERT_TRUE(shell->wait_for_text(quit_prompt)) << shell->screen();
    shell->send(" ");
    EXPECT_EQ(next_change(), "exited 0");
    ASSERT_TRUE(shell->wait_exit());
}

// Stopped by Ctrl-Z's signal from outside after the pointer was drawn in
// the terminal's line-drawing set, continued in the background and then
// killed, it dies at once: the glyph set was given back as it stopped, and
// nothing more goes to the terminal, which is the shell's. With tostop set
// a write there from the background would stop it inside its handler, the
// ending signals held off; without, the write would reach the shell's
// screen.
class KilledInTheBackgroundTest : public JobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledInTheBackgroundTest, ItDiesAtOnceAndWritesNothing)
{
    const bool tostop = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        start_waiting_at_the_menu(tostop ? std::vector<std::string>{"--tostop"} : std::vector<std::string>{}, "C"));
    shell->send("12x\r");
    ASSERT_TRUE(shell->wait_until([&] {
        return shell->line(second_menu_row + 1).ends_with("[Invalid character]──┘") &&
               shell->line(second_menu_row + 3) == menu_row && process_blocked_in(job, SYS_read);
    })) << shell->screen();
    ASSERT_NE(shell->output().find("\x1b(0"), std::string::npos) << "the pointer was not drawn in line-drawing glyphs";

    command("tstp");
    ASSERT_EQ(next_change(), "stopped TSTP");
    ASSERT_TRUE(shell->wait_until([&] { return shell->output().ends_with("\x1b(B"); })) << "glyph set not given back";
    const auto written = shell->output().size();
    expect_the_shells_settings();

    command("bg");
    EXPECT_EQ(next_change(), "stopped TTOU");
    command("term");
    EXPECT_EQ(next_change(), "killed TERM");
    auto status = shell->wait_exit();
    ASSERT_TRUE(status);
    shell->pump_for(100ms);
    EXPECT_EQ(shell->output().substr(written), "");
    expect_the_shells_settings();
}

INSTANTIATE_TEST_SUITE_P(Jobs, KilledInTheBackgroundTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "WithTostop" : "WithoutTostop"); });

// Where nothing stops it for touching the terminal from the background, it
// cannot wait for the foreground: it says so and ends, leaving the
// terminal as the shell has it.
struct CannotWaitCase {
    const char* name;
    std::string ttou;
    bool continued;  // started in the foreground, stopped, then continued in the background
    friend void PrintTo(const CannotWaitCase& c, std::ostream* os) { *os << c.name; }
};

class CannotWaitTest : public JobTest, public ::testing::WithParamInterface<CannotWaitCase> {};

TEST_P(CannotWaitTest, ItSaysItIsNotTheForegroundJobAndEndsWithOne)
{
    const auto& c = GetParam();
    std::size_t written = 0;
    if (c.continued) {
        ASSERT_NO_FATAL_FAILURE(start_waiting_at_the_menu({c.ttou}));
        command("stop");
        EXPECT_EQ(next_change(), "stopped STOP");
        written = shell->output().size();
        command("bg");
    } else {
        ASSERT_NO_FATAL_FAILURE(start({"--background", c.ttou}));
    }
    EXPECT_EQ(next_change(), "exited 1");
    auto status = shell->wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->is_code(1)) << status->describe();
    EXPECT_EQ(shell->output().substr(written), not_foreground_message);
    expect_the_shells_settings();
}

INSTANTIATE_TEST_SUITE_P(Jobs, CannotWaitTest,
                         ::testing::Values(CannotWaitCase{"StartedWithSigttouIgnored", "--ttou=ignore", false},
                                           CannotWaitCase{"StartedWithSigttouBlocked", "--ttou=block", false},
                                           CannotWaitCase{"ContinuedWithSigttouIgnored", "--ttou=ignore", true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
