// Tests of the real cubrix binary in a pseudo-terminal read by libvterm.
// The including target defines CUBRIX_PATH.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_texts.h"
#include "tests/support/pty_session.h"

class CubrixSessionTest : public ::testing::Test {
protected:
    // Starts cubrix and waits for the cursor behind the first menu prompt;
    // keys typed before it are type-ahead and discarded.
    void start(PtySession::Options options = {})
    {
        cubrix = std::make_unique<PtySession>(CUBRIX_PATH, std::move(options));
        ASSERT_TRUE(cubrix->started());
        ASSERT_NO_FATAL_FAILURE(expect_cursor(59, 3));
    }

    // Waits until the row shows the text.
    void expect_row(int row, const std::string& text)
    {
        ASSERT_TRUE(cubrix->wait_until([&] { return cubrix->line(row) == text; }))
            << "row " << row << " should be \"" << text << "\"\n"
            << cubrix->screen();
    }

    // Waits until the cursor stands there.
    void expect_cursor(int column, int row)
    {
        ASSERT_TRUE(cubrix->wait_until([&] {
            return cubrix->cursor_column() == column && cubrix->cursor_row() == row;
        })) << "cursor should be at column "
            << column << ", row " << row << "\n"
            << cubrix->screen();
    }

    // Waits for the end: the exit code, and the terminal as it was.
    void expect_exit(int code)
    {
        auto status = cubrix->wait_exit();
        ASSERT_TRUE(status) << "still running\n" << cubrix->screen();
        EXPECT_TRUE(status->is_code(code)) << status->describe() << "\n" << cubrix->screen();
        EXPECT_TRUE(cubrix->termios_restored());
    }

    std::unique_ptr<PtySession> cubrix;
};
