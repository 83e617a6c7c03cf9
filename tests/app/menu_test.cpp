#include "app/menu.h"

#include <string>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "tests/app/program_session.h"
#include "tests/support/keys.h"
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
    ASSERT_GE(vc::lines().size(), 3u);
    EXPECT_EQ(vc::line(1), title);
    EXPECT_EQ(vc::line(2), "");
    EXPECT_EQ(vc::line(3), menu + "7");
    EXPECT_EQ(vc::output().substr(0, title.size() + 2 + menu.size() + 1), title + "\n\n" + menu + "7");
}

TEST_F(MainMenu, AnswersOutsideOneToFourAskAgainSilently)
{
    for (const std::string answer_text : {"0", "5", "6", "-1", "32767", "-32768", esc.c_str()}) {
        reset_runtime();
        answer({answer_text});
        close_from_menu();
        const auto code = run_program();
        EXPECT_EQ(code, 0) << answer_text;
        EXPECT_EQ(vc::lines(), concat({{title, "", row(menu, answer_text)}, closing_rows()}))
            << "answer " << answer_text;
    }
}

TEST_F(MainMenu, CreditsThenCloseShowElevenLines)
{
    answer({"3"});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{
                               title,
                               "",
                               menu + "3",
                               "",
                               "Versions 1.0, 1.1, 1.2 created by Pelloran using Quillex.",
                               "Future versions to come.",
                               "",
                               menu + "4",
                               "",
                               thanks,
                               quit,
                           }));
    EXPECT_EQ(vc::cursor_column(), 1);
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
        EXPECT_EQ(vc::output(), title + "\n\n" + menu + "4\n\n" + thanks + "\n" + quit + "\n");
        EXPECT_EQ(vc::cursor_row(), 7);
        EXPECT_EQ(vc::cursor_column(), 1);
        EXPECT_EQ(vc::keys_left(), 0u);
    }
}

TEST_F(MainMenu, CtrlCEndsWithCodeOneAndNoFarewell)
{
    vc::type(ctrl_c);
    vc::type("x");
    const auto code = run_program();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{title, "", menu + "<Ctrl-C>", "", "Press any key..."}));
    EXPECT_EQ(vc::output().find(thanks), std::string::npos);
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
    EXPECT_EQ(out.find(title), 0u);
    EXPECT_EQ(out.find(title, 1), std::string::npos);
}
