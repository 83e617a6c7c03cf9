// The console contract on the POSIX terminal: the probe in a pseudo-terminal
// read by libvterm, keys sent as an xterm sends them; the input's end is a
// closed pipe, and there the screen is the transcript.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/console_contract.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

// An unknown key name fails the test but does not stop it: the empty string is returned and
// nothing is sent for that key.
std::string bytes_of(const std::string& key)
{
    std::string bytes = xterm_key_bytes(XTERM_KEYS_PATH, key);
    EXPECT_FALSE(bytes.empty()) << "no such key: " << key;
    return bytes;
}

std::size_t bells_in(const std::string& output)
{
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

class ConsoleContractTerminal : public ::testing::TestWithParam<ContractLine> {
protected:
    // Reports nothing itself, so it can be asked again and again while the screen is still
    // changing. A line without a cursor position is judged by its rows alone.
    bool rows_hold(const ContractLine& line) const
    {
        return std::all_of(line.rows.begin(), line.rows.end(),
                           [&](const ContractRow& r) { return probe->line(r.row) == r.text; }) &&
               (!line.cursor ||
                (probe->cursor_column() == line.cursor->first && probe->cursor_row() == line.cursor->second));
    }

    void run_in_the_terminal(const ContractLine& line)
    {
        probe = std::make_unique<PtySession>(CONSOLE_PROBE_PATH);
        ASSERT_TRUE(probe->started());
        ASSERT_TRUE(probe->wait_for_text("@1,1")) << probe->screen();
        // Until raw mode is on, the terminal driver would echo the keys and hold them back until a
        // line end, so nothing may be sent earlier.
        ASSERT_TRUE(probe->wait_for_raw_mode());
        // Taken before the first key, since a tone may start as soon as its key arrives; a later
        // start could measure less than the tone's length.
        const auto sent_at = std::chrono::steady_clock::now();
        for (const auto& step : line.sent) {
            if (step.kind == ContractStep::typed) {
                probe->send(step.text);
            } else {
                // Apart from what follows, as a person presses a key.
                probe->send(bytes_of(step.text));
                probe->pump_for(100ms);
            }
        }
        if (line.exit_code) {
            const auto status = probe->wait_exit();
            ASSERT_TRUE(status) << probe->screen();
            EXPECT_TRUE(status->is_code(*line.exit_code)) << status->describe();
        }
        // Running out of time here is not a failure in itself: the checks below then show which
        // row or cursor position is wrong.
        probe->wait_until([&] { return rows_hold(line); });
        const auto took = std::chrono::steady_clock::now() - sent_at;
        for (const auto& expected : line.rows) {
            EXPECT_EQ(probe->line(expected.row), expected.text) << "row " << expected.row << " of\n" << probe->screen();
        }
        if (line.cursor) {
            EXPECT_EQ(probe->cursor_column(), line.cursor->first);
            EXPECT_EQ(probe->cursor_row(), line.cursor->second);
        }
        // A terminal sounds a tone as its bell, once, and the wait lasts.
        EXPECT_EQ(bells_in(probe->output()), line.bell || line.tone ? 1U : 0U);
        if (line.tone) {
            EXPECT_GE(took, std::chrono::milliseconds(line.tone->milliseconds));
        }
    }

    // The whole input is put together beforehand and given at once, with no pauses between keys.
    // Only rows and the exit code are compared, as a transcript has no cursor to ask for.
    void run_on_a_pipe(const ContractLine& line)
    {
        std::string input;
        for (const auto& step : line.sent) {
            // A step that is neither typed text nor a key adds no bytes; the end of the input is
            // the pipe's closing.
            input += step.kind == ContractStep::typed ? step.text
                     : step.kind == ContractStep::key ? bytes_of(step.text)
                                                      : std::string();
        }
        const PipedRun run = run_piped(CONSOLE_PROBE_PATH, input);
        ASSERT_TRUE(run.status) << "still running";
        std::vector<std::string> rows;
        std::string::size_type from = 0;
        // Only rows closed by a line feed are kept: "a\nb\nc" gives "a" and "b", and the
        // unfinished "c" is dropped.
        for (auto at = run.transcript.find('\n'); at != std::string::npos; at = run.transcript.find('\n', from)) {
            rows.push_back(run.transcript.substr(from, at - from));
            from = at + 1;
        }
        for (const auto& expected : line.rows) {
            // Rows count from 1, so row 2 is at index 1. A transcript that is too short must stop
            // the test here, before the index runs past the end.
            ASSERT_LE(static_cast<std::size_t>(expected.row), rows.size()) << run.transcript;
            EXPECT_EQ(rows[static_cast<std::size_t>(expected.row) - 1], expected.text) << run.transcript;
        }
        if (line.exit_code) {
            EXPECT_TRUE(run.status->is_code(*line.exit_code)) << run.status->describe();
        }
    }

    // Set only by the terminal run, and needed by rows_hold; it stays null when the line runs on a
    // pipe.
    std::unique_ptr<PtySession> probe;
};

TEST_P(ConsoleContractTerminal, Holds)
{
    const ContractLine& line = GetParam();
    if (line.ends_input()) {
        run_on_a_pipe(line);
    } else {
        run_in_the_terminal(line);
    }
}

// Each line of the contract becomes a test named after its behaviour, so these names must be
// unique and made of letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Lines, ConsoleContractTerminal,
                         ::testing::ValuesIn(console_contract_read(CONSOLE_CONTRACT_PATH)),
                         [](const auto& p) { return p.param.behaviour; });

}  // namespace
