// cubrix with both ends piped to a program that answers each prompt only
// once it has read it: a prompt held back for its answer's line must still
// go out before cubrix waits for that answer.
#include <chrono>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/program_texts.h"

namespace {

using namespace std::chrono_literals;

class PipedDialogueTest : public ::testing::Test {
protected:
    pid_t child = -1;
    Pipe to_child;
    Pipe from_child;
    std::string seen;

    void SetUp() override { start(""); }
    // Starts cubrix with the keys already in its input.
    void start(const std::string& keys)
    {
        ASSERT_TRUE(open_pipe(to_child));
        ASSERT_TRUE(open_pipe(from_child));
        ASSERT_TRUE(write_all(to_child.write, keys));
        ChildSetup setup{{CUBRIX_PATH}, environment_with({"LC_ALL=C"})};
        setup.input = to_child.read;
        setup.output = from_child.write;
        child = spawn_child(setup);
        ASSERT_GE(child, 0);
        close_fd(to_child.read);
        close_fd(from_child.write);
    }
    void TearDown() override
    {
        close_fd(to_child.write);
        close_fd(from_child.read);
        if (child > 0) {
            kill_child(child);
        }
    }

    // True once the text has arrived, false after the timeout without it.
    bool arrives(const std::string& text, std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (seen.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_within(from_child.read, left, seen)) {
                return false;
            }
        }
        return true;
    }
    void answer(const std::string& keys) { ASSERT_TRUE(write_all(to_child.write, keys)); }
};

TEST_F(PipedDialogueTest, EachPromptArrivesBeforeItsAnswerIsWaitedFor)
{
    const struct {
        std::string prompt;
        const char* keys;
    } steps[] = {
        {menu_prompt, "2\n"},          {first_number_prompt, "7\n"}, {operation_prompt, "3\n"},
        {second_number_prompt, "6\n"}, {menu_prompt, "x\n"},  // an invalid character: the error, then the prompt again
        {"[Invalid character]", ""},   {menu_prompt, "4\n"},         {quit_prompt + "\n", "q"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.prompt);
        ASSERT_TRUE(arrives(step.prompt)) << "seen so far:\n" << seen;
        seen.erase(0, seen.find(step.prompt) + step.prompt.size());
        answer(step.keys);
    }
    const auto status = wait_child(child, 10s);
    ASSERT_TRUE(status) << "still running";
    child = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// A driver that writes one line and waits for its answer, for a whole
// session: output held back to go out in blocks still leaves before cubrix
// waits for the next line.
TEST_F(PipedDialogueTest, EachAnswerArrivesBeforeTheNextLineIsWritten)
{
    const struct {
        const char* keys;
        std::string answer;
    } steps[] = {
        {"", menu_prompt},
        {"1\n", sides_prompt},
        {"6\n", dice_roll_heading + "\n"},
        {"", continue_prompt},
        {"3\n", first_number_prompt},
        {"7\n", operation_prompt},
        {"3\n", second_number_prompt},
        {"6\n", "42\n"},
        {"", menu_prompt},
        {"12x\n", "[Invalid character]"},
        {"", menu_prompt},
        {"\x1b", menu_prompt},
        {"3\n", credits_outlook + "\n"},
        {"", menu_prompt},
        {"4\n", quit_prompt + "\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.answer);
        answer(step.keys);
        ASSERT_TRUE(arrives(step.answer, 2s)) << "seen so far:\n" << seen;
        seen.erase(0, seen.find(step.answer) + step.answer.size());
    }
    answer(" ");
    const auto status = wait_child(child, 10s);
    ASSERT_TRUE(status) << "still running";
    child = -1;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// A driver that sends Esc and waits for what it does gets the answer: the
// Esc takes effect after the short Esc time, though the pipe stays open.
TEST_F(PipedDialogueTest, LoneEscIsAnsweredWhileThePipeStaysOpen)
{
    ASSERT_TRUE(arrives(menu_prompt)) << "seen so far:\n" << seen;
    seen.clear();
    answer("\x1b");
    // Esc answers 0: the menu is asked again.
    EXPECT_TRUE(arrives(menu_prompt)) << "seen so far:\n" << seen;
}

// Digits and an Esc already waiting when cubrix starts, the pipe kept open:
// cubrix cannot tell the Esc from the start of a sequence until the Esc time
// has passed, so the row with the digits goes out for that wait, and is
// then mended with Backspaces.
class PipedDialogueEscTest : public PipedDialogueTest {
protected:
    void SetUp() override { start("12\x1b"); }
};

TEST_F(PipedDialogueEscTest, EscOnAnOpenPipeShowsTheHalfRowThenMendsIt)
{
    EXPECT_TRUE(arrives(menu_prompt + "12\b\b  \b\b\n\n" + menu_prompt)) << "seen so far:\n" << seen;
}

}  // namespace
