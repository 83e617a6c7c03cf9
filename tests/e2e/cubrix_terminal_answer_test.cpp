// The real cubrix binary at a terminal whose keypad is in application mode.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/cubrix_session_test.h"
#include "tests/support/program_texts.h"

namespace {

// The keypad in application mode sends ESC O and a letter for each key.
const std::string keypad_minus = "\x1bOm";
const std::string keypad_one = "\x1bOq";
const std::string keypad_two = "\x1bOr";
const std::string keypad_enter = "\x1bOM";

class TerminalAnswerTest : public CubrixSessionTest {};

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
