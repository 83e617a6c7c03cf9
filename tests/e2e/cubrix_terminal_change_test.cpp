// The real cubrix binary while its terminal changes under it: a resize that
// moves the cursor's row, a stop while the screen scrolls and a continue, and
// a terminal that never answers where the cursor stands.
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/cubrix_session_test.h"
#include "tests/support/program_texts.h"

using namespace std::chrono_literals;

namespace {

// The process's state letter in /proc: 'T' while it is stopped.
char process_state(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

class TerminalChangeTest : public CubrixSessionTest {
protected:
    bool shows_row(const std::string& text) const
    {
        for (int row = 1; row <= cubrix->rows(); ++row) {
            if (cubrix->line(row) == text) {
                return true;
            }
        }
        return false;
    }

    // 3 and Enter, typed where the cursor now stands, are taken whole: the
    // credits follow, and a row shows the text with the 3 behind it.
    void expect_three_taken(const std::string& row_before_the_answer)
    {
        cubrix->send("3\r");
        ASSERT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
        EXPECT_TRUE(shows_row(row_before_the_answer + "3")) << cubrix->screen();
    }
};

// The row the line began on is gone: the next key must not be taken for a
// wrap of the line's own.
TEST_F(TerminalChangeTest, ResizeThatMovesTheCursorsRowLosesNoKey)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Ten blank answers: the prompt moves down to row 13.
    for (int i = 0; i < 10; ++i) {
        cubrix->send("\r");
    }
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 13));
    cubrix->resize(80, 12);
    cubrix->pump_for(300ms);
    ASSERT_EQ(cubrix->cursor_column(), 59);
    ASSERT_LT(cubrix->cursor_row(), 13) << "the emulator should have moved the cursor up\n" << cubrix->screen();
    expect_three_taken(menu_prompt);
}

TEST_F(TerminalChangeTest, StopWhileTheScreenScrollsThenContinueLosesNoKey)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cubrix->send_signal(SIGSTOP);
    cubrix->pump_for(100ms);
    // A shell writes its lines meanwhile: the cursor ends in column 1 of
    // the bottom row, and the prompt's row scrolls away.
    cubrix->write_as_another_program(std::string(30, '\n'));
    ASSERT_TRUE(cubrix->wait_until([&] { return cubrix->cursor_row() == 25 && cubrix->cursor_column() == 1; }))
        << cubrix->screen();
    cubrix->send_signal(SIGCONT);
    cubrix->pump_for(300ms);
    // The line goes on where the terminal now shows the cursor.
    expect_three_taken("");
}

// A terminal that never answers: after a resize the tracked position is
// kept (on the new screen), so Backspace still erases what was typed.
TEST_F(TerminalChangeTest, ResizeAtATerminalThatNeverAnswersKeepsErasing)
{
    PtySession::Options options;
    options.answer_queries = false;
    cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
    ASSERT_TRUE(cubrix->started());
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));
    cubrix->send("12");
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + "12"));
    cubrix->resize(80, 20);
    cubrix->pump_for(300ms);
    cubrix->send("\x7f\x7f");
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_row));
    expect_three_taken(menu_prompt);
}

// A terminal that has not answered once is not asked again: after a resize
// or a continue the next key echoes at once instead of after the wait for an
// answer that does not come. Each wait would cost 200 ms, so the bound
// below, half of that on average, separates the two even on a loaded
// machine.
TEST_F(TerminalChangeTest, TerminalThatNeverAnswersIsNotAskedAgain)
{
    PtySession::Options options;
    options.answer_queries = false;
    cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
    ASSERT_TRUE(cubrix->started());
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));
    ASSERT_TRUE(cubrix->wait_for_raw_mode());
    // The start's own wait is paid at the first key.
    cubrix->send("5");
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + "5"));
    cubrix->send("\x7f");
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_row));

    constexpr int events = 8;
    std::string typed;
    std::chrono::steady_clock::duration echoes{};
    for (int i = 0; i < events; ++i) {
        if (i % 2 == 0) {
            cubrix->resize(80, i % 4 == 0 ? 24 : 25);
        } else {
            cubrix->send_signal(SIGSTOP);
            ASSERT_TRUE(cubrix->wait_until([&] { return process_state(cubrix->pid()) == 'T'; }));
            cubrix->send_signal(SIGCONT);
        }
        const char key = static_cast<char>('1' + i);
        typed += key;
        const auto sent = std::chrono::steady_clock::now();
        cubrix->send(std::string(1, key));
        ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + typed));
        echoes += std::chrono::steady_clock::now() - sent;
    }
    EXPECT_LT(echoes, events * 100ms) << "the echoes took "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(echoes).count()
                                      << " ms in all";

    // The tracked position stood throughout: Backspace erases it all.
    cubrix->send(std::string(typed.size(), '\x7f'));
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_row));
    expect_three_taken(menu_prompt);
}

// Keys from a live pipe, the screen the terminal: neither a continue nor a
// resize asks the terminal where the cursor stands, so the start still
// counts as the bottom row, where a line goes on past column 80, though the
// prompt now stands on row 10: 21 zeros and a 3 are the answer 3.
TEST_F(TerminalChangeTest, ScriptAfterAContinueAndAResizeAsksTheTerminalNothing)
{
    Pipe keys;
    ASSERT_TRUE(open_pipe(keys));
    PtySession::Options options;
    options.input_fd = keys.read;
    cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
    close(keys.read);
    ASSERT_TRUE(cubrix->started());
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));

    cubrix->send_signal(SIGSTOP);
    ASSERT_TRUE(cubrix->wait_until([&] { return process_state(cubrix->pid()) == 'T'; }));
    cubrix->write_as_another_program("\r\n" + std::string(6, '\n') + menu_prompt);
    ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 10));
    cubrix->send_signal(SIGCONT);
    cubrix->resize(80, 24);
    cubrix->pump_for(100ms);

    ASSERT_TRUE(write_all(keys.write, std::string(21, '0') + "3\r"));
    EXPECT_TRUE(cubrix->wait_for_text(credits_authors)) << cubrix->screen();
    close(keys.write);
    cubrix->pump_for(300ms);
    EXPECT_EQ(cubrix->output().find("\x1b[6n"), std::string::npos) << "the terminal was asked";
}

// A terminal that reflows its rows when it narrows (80 to 40 columns) moves
// the cursor to where the line's end now stands, well left of the last
// column: the next key goes on with the line, rather than ending it as a
// blank answer.
TEST_F(TerminalChangeTest, NarrowingAReflowingTerminalMidLineLetsTheLineGoOn)
{
    ASSERT_NO_FATAL_FAILURE(start());
    cubrix->send("1");
    ASSERT_NO_FATAL_FAILURE(expect_row(3, menu_prompt + "1"));
    // The emulator does not reflow; its reflow is drawn for it, queued
    // ahead of anything cubrix writes after the resize.
    cubrix->write_as_another_program("\x1b[3;1H\x1b[J" + menu_prompt + "1");
    cubrix->resize(40, 25);
    const std::string wrapped_part = menu_prompt.substr(40) + "1";
    ASSERT_NO_FATAL_FAILURE(expect_row(4, wrapped_part));
    ASSERT_NO_FATAL_FAILURE(expect_cursor(static_cast<int>(wrapped_part.size()) + 1, 4));
    cubrix->pump_for(300ms);

    cubrix->send("2");
    ASSERT_NO_FATAL_FAILURE(expect_row(4, wrapped_part + "2"));
    cubrix->pump_for(100ms);
    EXPECT_EQ(cubrix->line(5), "") << "the line ended\n" << cubrix->screen();
    cubrix->send("\x7f\x7f"
                 "3\r");
    ASSERT_TRUE(cubrix->wait_for_text(credits_outlook)) << cubrix->screen();
    EXPECT_EQ(cubrix->line(4), menu_prompt.substr(40) + "3") << cubrix->screen();
}

}  // namespace
