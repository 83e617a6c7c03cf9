// cubrix with both ends piped to a program that answers each prompt only
// once it has read it: a prompt held back for its answer's line must still
// go out before cubrix waits for that answer.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_texts.h"

namespace {

class PipedDialogueTest : public ::testing::Test {
protected:
    pid_t child = -1;
    int to_child = -1;
    int from_child = -1;
    std::string seen;

    void SetUp() override
    {
        int in[2];
        int out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            setenv("LC_ALL", "C", 1);
            execl(CUBRIX_PATH, CUBRIX_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_child = in[1];
        from_child = out[0];
    }
    void TearDown() override
    {
        if (to_child >= 0) {
            close(to_child);
        }
        close(from_child);
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    // True once the text has arrived, false after 5 s without it.
    bool arrives(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (seen.find(text) == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{from_child, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char block[512];
            ssize_t got = read(from_child, block, sizeof block);
            if (got <= 0) {
                return false;
            }
            seen.append(block, static_cast<std::size_t>(got));
        }
        return true;
    }
    void answer(const std::string& keys)
    {
        ASSERT_EQ(write(to_child, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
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
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    child = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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

}  // namespace
