// The table's scripts given to the real binary on the POSIX terminal's
// console: each whole script from a pipe and from a file, each dialogue
// over a live pipe, the transcript compared row by row.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/script_table/script_cases.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

constexpr auto step_timeout = 10s;

std::string load_error;

const std::vector<ScriptCase>& table()
{
    // Loaded once, on the first call, and kept to the end of the program, since each ScriptRun
    // points at a case inside this vector.
    static const std::vector<ScriptCase> cases = script_cases_load(SCRIPT_CASES_PATH, load_error);
    return cases;
}

// The steps one at a time, the output read as it comes; the input closed
// after the last.
PipedRun run_dialogue(const ScriptCase& script)
{
    PipedRun run;
    Pipe in;
    Pipe out;
    if (!open_pipe(in) || !open_pipe(out)) {
        ADD_FAILURE() << "no pipes";
        return run;
    }
    // An inherited LC_ALL or LANGUAGE could override LANG=C, so the predicate picks out the locale
    // variables.
    ChildSetup setup{{CUBRIX_PATH}, environment_with({"LANG=C"}, [](std::string_view name) {
                         return name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_");
                     })};
    setup.input = in.read;
    setup.output = out.write;
    setup.new_session = true;
    setup.default_signals = true;
    const pid_t pid = spawn_child(setup);
    // The child has its own copies. With out.write still open here, the read side would not come
    // to an end when the child exits.
    close_fd(in.read);
    close_fd(out.write);
    if (pid <= 0) {
        ADD_FAILURE() << "no child";
        return run;
    }
    for (const auto& step : script.steps) {
        if (step.kind == ScriptStep::Kind::send) {
            EXPECT_TRUE(write_all(in.write, step.text));
        } else if (step.kind == ScriptStep::Kind::pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
        } else {
            const auto deadline = std::chrono::steady_clock::now() + step_timeout;
            // The whole transcript is searched, so a text that has already come ends the wait at
            // once, even when it arrived during an earlier step.
            while (run.transcript.find(step.text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
                read_within(out.read, 100ms, run.transcript);
            }
            EXPECT_NE(run.transcript.find(step.text), std::string::npos) << "no " << step.text;
        }
    }
    // Closing the input gives the program its end of input. What it still writes is read before
    // the wait for its exit, so that a full pipe does not hold it up.
    close_fd(in.write);
    const auto deadline = std::chrono::steady_clock::now() + step_timeout;
    while (std::chrono::steady_clock::now() < deadline && read_within(out.read, 100ms, run.transcript)) {
    }
    close_fd(out.read);
    if (auto status = wait_child(pid, step_timeout)) {
        run.status = ExitStatus::from_wait(*status);
    } else {
        // The status stays empty, which the test reports as a program still running.
        kill_child(pid);
    }
    return run;
}

class ScriptTableTest : public ::testing::TestWithParam<ScriptRun> {};

TEST_P(ScriptTableTest, TranscriptIsTheTables)
{
    const auto& [script, input] = GetParam();
    PipedRun run;
    if (input == ScriptInput::live_pipe) {
        run = run_dialogue(*script);
    } else {
        PipedOptions options;
        options.lang = "C";
        options.input_is_file = input == ScriptInput::file;
        run = run_piped(CUBRIX_PATH, script_case_keys(*script), options);
    }
    // This has to stop the test on failure, as the next line dereferences the status.
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(script->exit_code)) << run.status->describe();
    EXPECT_EQ(run.transcript, script_case_transcript(*script, "\n"));
    // A dialogue does not collect unread input, and a case without a rest leaves it unchecked.
    if (script->rest && input != ScriptInput::live_pipe) {
        EXPECT_EQ(run.unread_input, *script->rest);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptTableTest, ::testing::ValuesIn(script_runs(table())),
                         [](const auto& p) { return script_run_name(p.param); });

// A table that cannot be read yields no runs that could compare a transcript, so this test fails
// in their place and prints the reason.
TEST(ScriptTable, Loads)
{
    EXPECT_FALSE(table().empty()) << load_error;
}

}  // namespace
