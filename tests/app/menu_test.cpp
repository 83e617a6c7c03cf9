/*
 * Runs the whole program on scripted keys and checks what the menu writes, where its choices lead
 * and how a run ends. Close and a key at the farewell give exit code 0, while Ctrl-C or a script
 * that runs out gives 1. Besides the rows, some tests compare the raw output or the cursor
 * position, which also reveal stray characters and missing line ends.
 */
#include "app/menu.h"

#include <string>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "tests/app/program_session.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;
using namespace session;

using MainMenu = ScenarioTest;

TEST_F(MainMenu, StartsWithTheTitleAnEmptyLineAndThePromptWithTheCursorBehindIt)
{
    // A key typed without Enter shows where the cursor stood; the script
    // then runs out, which ends the run.
    vc::type("7");
    const auto code = run_program();
    EXPECT_EQ(code, 1);
    // Stops the test here if the run ended early, as the third row is read below.
    ASSERT_GE(vc::lines().size(), 3u);
    EXPECT_EQ(vc::line(1), program_title);
    EXPECT_EQ(vc::line(2), "");
    EXPECT_EQ(vc::line(3), menu_prompt + "7");
    EXPECT_EQ(vc::output().substr(0, program_title.size() + 2 + menu_prompt.size() + 1),
              program_title + "\n\n" + menu_prompt + "7");
}

TEST_F(MainMenu, AnswersOutsideOneToFourAskAgainSilently)
{
    // Esc is passed through c_str() because the elements of a braced list in a range-for must
    // share one type, here const char*.
    for (const std::string answer_text : {"0", "5", "6", "-1", "32767", "-32768", keys::escape.c_str()}) {
        reset_runtime();
        answer({answer_text});
        close_from_menu();
        const auto code = run_program();
        EXPECT_EQ(code, 0) << answer_text;
        EXPECT_EQ(vc::lines(), concat({{program_title, "", row(menu_prompt, answer_text)}, closing_rows()}))
            << "answer " << answer_text;
    }
}

TEST_F(MainMenu, CreditsThenCloseShowElevenLines)
{
    answer({"3"});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{
                               program_title,
                               "",
                               menu_prompt + "3",
                               "",
                               credits_authors,
                               credits_outlook,
                               "",
                               menu_prompt + "4",
                               "",
                               farewell_thanks,
                               quit_prompt,
                           }));
    EXPECT_EQ(vc::cursor_column(), 1);
    // Eleven rows, each finished with a line end, leave the cursor at the start of the twelfth.
    EXPECT_EQ(vc::cursor_row(), 12);
}

TEST_F(MainMenu, AnyKeyAtTheFarewellEndsWithCodeZeroAndWritesNothingMore)
{
    for (const std::string& key : {std::string("x"), keys::enter, keys::escape, keys::left, keys::f1}) {
        reset_runtime();
        answer({"4"});
        vc::type(key);
        const auto code = run_program();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(vc::output(),
                  program_title + "\n\n" + menu_prompt + "4\n\n" + farewell_thanks + "\n" + quit_prompt + "\n");
        EXPECT_EQ(vc::cursor_row(), 7);
        EXPECT_EQ(vc::cursor_column(), 1);
        // Left and F1 arrive as two codes each, so an empty queue shows that the second code was
        // taken as well and does not reach the shell.
        EXPECT_EQ(vc::keys_left(), 0u);
    }
}

TEST_F(MainMenu, CtrlCEndsWithCodeOneAndNoFarewell)
{
    vc::type(keys::ctrl_c);
    // Answers the wait for a key that follows the notice.
    vc::type("x");
    const auto code = run_program();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{program_title, "", menu_prompt + ctrl_c_echo, "", break_notice}));
    EXPECT_EQ(vc::output().find(farewell_thanks), std::string::npos);
}

TEST_F(MainMenu, TheTitleIsWrittenOncePerRun)
{
    // Credits, a wrong choice, a closed calculator and a roll, all back to
    // the menu.
    answer({"3", "0", "2", "1", "5", "1", "1", "6", "2"});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    const std::string& out = vc::output();
    EXPECT_EQ(out.find(program_title), 0u);
    // Searching from offset 1 skips the title found at 0, so a second copy anywhere later would be
    // found.
    EXPECT_EQ(out.find(program_title, 1), std::string::npos);
}
