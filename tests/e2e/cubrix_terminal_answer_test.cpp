// The real cubrix binary at a terminal whose answer to the cursor query
// comes in 8-bit controls, or after cubrix stopped waiting for it, and at a
// terminal whose keypad is in application mode.
#include <chrono>
#include <ostream>
#include <string>

#include <sys/syscall.h>

#include <gtest/gtest.h>

#include "tests/support/cubrix_session_test.h"
#include "tests/support/program_texts.h"

namespace {

// The emulator switched to 8-bit controls (S8C1T) before cubrix starts, as a
// terminal set up that way: it answers the cursor query with the single byte
// CSI, 0x9b, in place of ESC [.
const std::string eight_bit_controls = "\x1b G";

// The keypad in application mode sends ESC O and a letter for each key.
const std::string keypad_minus = "\x1bOm";
const std::string keypad_one = "\x1bOq";
const std::string keypad_two = "\x1bOr";
const std::string keypad_enter = "\x1bOM";

bool waiting_in_poll(pid_t pid)
{
    return process_blocked_in(pid, SYS_poll) || process_blocked_in(pid, SYS_ppoll);
}

class TerminalAnswerTest : public CubrixSessionTest {};

TEST_F(TerminalAnswerTest, EightBitCursorAnswerIsTakenAndNotTyped)
{
    PtySession::Options options;
    options.prefill = eight_bit_controls;
    ASSERT_NO_FATAL_FAILURE(start(std::move(options)));
    cubrix->send("3\r");
    ASSERT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + "3"));
}

// Where the answer comes after cubrix gave up waiting for it.
enum class LateAt { prompt, close, notice };

struct LateCase {
    const char* name;
    bool eight_bit;
    LateAt at;
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LateCursorAnswerTest : public TerminalAnswerTest, public ::testing::WithParamInterface<LateCase> {};

// The answer to the start's query is held past the 200 ms that cubrix waits
// for it, then arrives where the run waits for a key: it is dropped whole,
// neither typed nor taken for the key that closes the run.
TEST_P(LateCursorAnswerTest, IsDroppedWholeAndNeverAKey)
{
    PtySession::Options options;
    options.hold_answers = true;
    if (GetParam().eight_bit) {
        options.prefill = eight_bit_controls;
    }
    ASSERT_NO_FATAL_FAILURE(start(std::move(options)));

    switch (GetParam().at) {
    case LateAt::prompt:
        // Reading keys: the wait for the answer is over.
        ASSERT_TRUE(cubrix->wait_until([&] { return process_blocked_in(cubrix->pid(), SYS_read); }))
            << "not waiting for a key";
        break;
    case LateAt::close:
        cubrix->send("4\r");
        ASSERT_TRUE(cubrix->wait_for_text(quit_prompt)) << cubrix->screen();
        break;
    case LateAt::notice:
        cubrix->send("\x03");
        ASSERT_TRUE(cubrix->wait_for_text(break_notice)) << cubrix->screen();
        break;
    }
    cubrix->release_answers();
    ASSERT_TRUE(cubrix->wait_until([&] {
        return cubrix->wait_for_keys_read(std::chrono::milliseconds{0}) &&
               (GetParam().at == LateAt::prompt ? process_blocked_in(cubrix->pid(), SYS_read)
                                                : waiting_in_poll(cubrix->pid()));
    })) << "the late answer should be read and a key waited for\n"
        << cubrix->screen();
    ASSERT_TRUE(cubrix->running()) << "the late answer ended the run\n" << cubrix->screen();

    switch (GetParam().at) {
    case LateAt::prompt:
        cubrix->send("3\r");
        ASSERT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
        ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + "3"));
        cubrix->send("4\r");
        ASSERT_TRUE(cubrix->wait_for_text(quit_prompt)) << cubrix->screen();
        cubrix->send(" ");
        ASSERT_NO_FATAL_FAILURE(expect_exit(0));
        break;
    case LateAt::close:
        cubrix->send(" ");
        ASSERT_NO_FATAL_FAILURE(expect_exit(0));
        break;
    case LateAt::notice:
        cubrix->send(" ");
        ASSERT_NO_FATAL_FAILURE(expect_exit(1));
        break;
    }
    EXPECT_EQ(cubrix->unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, LateCursorAnswerTest,
                         ::testing::Values(LateCase{"AtAPrompt", false, LateAt::prompt},
                                           LateCase{"AtTheClose", false, LateAt::close},
                                           LateCase{"AtCtrlCsNotice", false, LateAt::notice},
                                           LateCase{"EightBitAtAPrompt", true, LateAt::prompt},
                                           LateCase{"EightBitAtTheClose", true, LateAt::close},
                                           LateCase{"EightBitAtCtrlCsNotice", true, LateAt::notice}),
                         [](const auto& p) { return std::string(p.param.name); });

// -1 typed on the keypad in application mode reaches the calculator whole,
// and the keypad's Enter takes it.
TEST_F(TerminalAnswerTest, ApplicationKeypadTypesItsKeys)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cubrix->send(keypad_two + keypad_enter);
    ASSERT_TRUE(cubrix->wait_for_text(prompt_row(first_number_prompt))) << cubrix->screen();
    cubrix->send(keypad_minus + keypad_one);
    ASSERT_NO_FATAL_FAILURE(expect_row(5, first_number_prompt + "-1"));
    cubrix->send(keypad_enter);
    ASSERT_TRUE(cubrix->wait_for_text(prompt_row(operation_prompt))) << cubrix->screen();
}

}  // namespace
