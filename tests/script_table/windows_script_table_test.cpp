// The table's scripts given to cubrix.exe on the Windows console, as run
// under wine: each whole script from a pipe and from a file, each dialogue
// over a live pipe, the transcript compared row by row with CR LF line
// ends. The pipes are the system's own (CreatePipe), as a Windows shell
// makes them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/script_table/script_cases.h"
#include "tests/script_table/windows_script_run.h"

namespace {

std::string load_error;

const std::vector<ScriptCase>& table()
{
    static const std::vector<ScriptCase> cases = script_cases_load(narrow(windows_path(SCRIPT_CASES_PATH)), load_error);
    return cases;
}

class ScriptTableTest : public ::testing::TestWithParam<ScriptRun> {};

TEST_P(ScriptTableTest, TranscriptIsTheTables)
{
    const auto& [script, input] = GetParam();
    const WindowsRun run = run_cubrix(CUBRIX_PATH, *script, input);
    EXPECT_EQ(run.problems, "");
    ASSERT_TRUE(run.exit_code) << "still running:\n" << run.transcript;
    EXPECT_EQ(*run.exit_code, static_cast<DWORD>(script->exit_code));
    EXPECT_EQ(run.transcript, script_case_transcript(*script, "\r\n"));
    if (script->rest && input != ScriptInput::live_pipe) {
        EXPECT_EQ(run.unread_input, *script->rest);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptTableTest, ::testing::ValuesIn(script_runs(table())),
                         [](const auto& p) { return script_run_name(p.param); });

// Keys from a live pipe that sends the close's choice as CR LF and then
// stays open: the CR LF's own LF is not the close's key, which is the next
// byte or the pipe's end.
TEST(LivePipeCloseTest, TheLfOfTheChoicesCrLfIsNotTheClosesKey)
{
    const ScriptCase* choice = nullptr;
    for (const ScriptCase& script : table()) {
        choice = script.name == "CloseTakesNoKey" ? &script : choice;
    }
    ASSERT_NE(choice, nullptr) << load_error;
    for (const char* key : {"k", ""}) {
        SCOPED_TRACE(*key != '\0' ? "another byte" : "the pipe's end");
        ScriptCase dialogue = *choice;
        dialogue.steps = {{ScriptStep::Kind::send, "4\r\n", 0},
                          {ScriptStep::Kind::await, "Press any key to quit\n", 0},
                          {ScriptStep::Kind::pause, "", 500}};
        if (*key != '\0') {
            dialogue.steps.push_back({ScriptStep::Kind::send, key, 0});
        }
        const WindowsRun run = run_cubrix(CUBRIX_PATH, dialogue, ScriptInput::live_pipe);
        EXPECT_EQ(run.problems, "");
        EXPECT_FALSE(run.ended_in_a_pause) << "the close took the LF for its key";
        ASSERT_TRUE(run.exit_code) << "still running:\n" << run.transcript;
        EXPECT_EQ(*run.exit_code, 0U);
        EXPECT_EQ(run.transcript, script_case_transcript(*choice, "\r\n"));
    }
}

TEST(ScriptTable, Loads)
{
    EXPECT_FALSE(table().empty()) << load_error;
}

}  // namespace
