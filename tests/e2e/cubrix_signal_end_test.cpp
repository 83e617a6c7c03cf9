// The real cubrix binary ended by a signal in the middle of a script: it
// dies of the signal at once, whatever its output can take, and leaves a
// transcript of every row that was whole, with the script's offset just
// after the last key taken.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/program_texts.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

// A long script of calculations, the sum of a first number and 0, each
// first number the cycle's own: a result row tells which cycle it ended.
int first_number_of(std::size_t cycle)
{
    return static_cast<int>(cycle % 30000) + 1;
}

struct LongScript {
    std::string keys;
    std::vector<std::size_t> cycle_ends;  // the offset just after each cycle's last key
};

LongScript long_script(std::size_t cycles)
{
    LongScript script;
    for (std::size_t cycle = 0; cycle < cycles; ++cycle) {
        script.keys += "2\n" + std::to_string(first_number_of(cycle)) + "\n1\n0\n";
        script.cycle_ends.push_back(script.keys.size());
    }
    return script;
}

// Long enough that a kill at a random moment finds it in the middle: some
// 50 ms in the release build, a second under the sanitizers.
const LongScript& the_script()
{
    static const LongScript script = long_script(40000);
    return script;
}

// The results the transcript shows, each on a whole row after its second
// number's.
std::vector<int> results_in(const std::string& transcript)
{
    const std::string asked = second_number_prompt + "0\n";
    std::vector<int> results;
    for (auto at = transcript.find(asked); at != std::string::npos; at = transcript.find(asked, at)) {
        at += asked.size();
        const auto end = transcript.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        results.push_back(std::atoi(transcript.substr(at, end - at).c_str()));
        at = end;
    }
    return results;
}

std::size_t cycles_taken(const LongScript& script, off_t offset)
{
    std::size_t count = 0;
    while (count < script.cycle_ends.size() && static_cast<off_t>(script.cycle_ends[count]) <= offset) {
        ++count;
    }
    return count;
}

// Read without moving the offset that the child writes at.
std::string contents_of(int fd)
{
    std::string result;
    char buffer[65536];
    for (ssize_t n; (n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(result.size()))) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

ChildSetup cubrix_with(int input, int output)
{
    ChildSetup setup{{CUBRIX_PATH}, environment_with({"LC_ALL=C.UTF-8"})};
    setup.input = input;
    setup.output = output;
    setup.default_signals = true;
    return setup;
}

std::string name_of(int signal_number)
{
    return sigabbrev_np(signal_number);
}

// Sends the signal and waits for the child's end; a child still running at
// the deadline is killed for good, and no status comes back.
std::optional<int> signal_and_reap(pid_t child, int signal_number, std::chrono::milliseconds deadline)
{
    kill(child, signal_number);
    const auto status = wait_child(child, deadline);
    if (!status) {
        kill_child(child);
    }
    return status;
}

// The whole script run to its end once: its transcript, and how long it
// took.
struct WholeRun {
    std::string transcript;
    std::chrono::microseconds length{0};
};

WholeRun run_the_whole_script()
{
    WholeRun run;
    int keys = unnamed_file(the_script().keys);
    int output = unnamed_file();
    if (keys < 0 || output < 0) {
        ADD_FAILURE() << "no files for the script";
        return run;
    }
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = spawn_child(cubrix_with(keys, output));
    const auto status = child > 0 ? wait_child(child, 60s) : std::nullopt;
    run.length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    run.transcript = contents_of(output);
    close_fd(keys);
    close_fd(output);
    EXPECT_TRUE(status && WIFEXITED(*status)) << "the whole script did not end";
    EXPECT_EQ(results_in(run.transcript).size(), the_script().cycle_ends.size());
    return run;
}

const WholeRun& the_whole_run()
{
    static const WholeRun run = run_the_whole_script();
    return run;
}

class SignalEndTest : public ::testing::TestWithParam<int> {};

// A driver reads the transcript in bursts, stops reading and sends the
// signal: the pipe is full or nearly, and the run dies of the signal at
// once all the same, every time, with what it wrote the beginning of the
// whole transcript, cut behind a whole row and its line end.
TEST_P(SignalEndTest, ItDiesAtOnceThoughTheReaderHasStopped)
{
    const int signal_number = GetParam();
    const std::string& whole = the_whole_run().transcript;
    std::mt19937 random(static_cast<unsigned>(signal_number));
    for (int trial = 0; trial < 60; ++trial) {
        const std::size_t to_read = std::uniform_int_distribution<std::size_t>(0, 1 << 21)(random);
        const auto pause = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random));
        SCOPED_TRACE("trial " + std::to_string(trial) + ": read " + std::to_string(to_read) + " bytes, then " +
                     std::to_string(pause.count()) + " us");
        int keys = unnamed_file(the_script().keys);
        Pipe transcript;
        ASSERT_GE(keys, 0);
        ASSERT_TRUE(open_pipe(transcript));
        const pid_t child = spawn_child(cubrix_with(keys, transcript.write));
        close_fd(transcript.write);
        close_fd(keys);
        ASSERT_GT(child, 0);

        std::string read_so_far;
        while (read_so_far.size() < to_read && read_within(transcript.read, 5s, read_so_far)) {
        }
        std::this_thread::sleep_for(pause);
        const auto status = signal_and_reap(child, signal_number, 5s);
        read_so_far += read_available(transcript.read);
        close_fd(transcript.read);
        ASSERT_TRUE(status) << "still running 5 s after the signal";
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << "wait status " << *status;
        EXPECT_TRUE(whole.starts_with(read_so_far)) << "not the beginning of the whole run's transcript";
        EXPECT_TRUE(read_so_far.empty() || read_so_far.back() == '\n')
            << "ends in a row cut short: ..."
            << read_so_far.substr(read_so_far.size() - std::min<std::size_t>(read_so_far.size(), 40));
    }
}

// Killed at a random moment, a script with its transcript in a file leaves
// the result of every cycle whose keys were taken, but for at most the one
// in progress, and nothing more: the offset left for the next reader tells
// a driver how far the script got.
TEST_P(SignalEndTest, ATranscriptHoldsEveryCycleWhoseKeysWereTaken)
{
    const int signal_number = GetParam();
    const LongScript& script = the_script();
    const std::string& whole = the_whole_run().transcript;
    const auto length = the_whole_run().length;

    std::mt19937 random(static_cast<unsigned>(signal_number));
    std::size_t killed_in_the_middle = 0;
    for (int trial = 0; trial < 50; ++trial) {
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<std::chrono::microseconds::rep>(0, length.count())(random));
        SCOPED_TRACE("trial " + std::to_string(trial) + ": killed after " + std::to_string(delay.count()) + " us");
        int keys = unnamed_file(script.keys);
        int output = unnamed_file();
        ASSERT_GE(keys, 0);
        ASSERT_GE(output, 0);
        const pid_t child = spawn_child(cubrix_with(keys, output));
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(delay);
        const auto status = signal_and_reap(child, signal_number, 10s);
        ASSERT_TRUE(status) << "still running 10 s after the signal";
        const off_t offset = lseek(keys, 0, SEEK_CUR);
        const std::string transcript = contents_of(output);
        close_fd(keys);
        close_fd(output);
        if (WIFEXITED(*status)) {
            continue;  // the script ran out first
        }
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << "wait status " << *status;

        const std::size_t taken = cycles_taken(script, offset);
        const std::vector<int> results = results_in(transcript);
        killed_in_the_middle += taken > 0 ? 1 : 0;
        EXPECT_TRUE(results.size() == taken || results.size() + 1 == taken)
            << results.size() << " results for " << taken << " cycles taken (offset " << offset << ")";
        for (std::size_t cycle = 0; cycle < results.size(); ++cycle) {
            ASSERT_EQ(results[cycle], first_number_of(cycle)) << "cycle " << cycle;
        }
        // Whole rows of the run's own transcript, nothing in between.
        EXPECT_TRUE(whole.starts_with(transcript)) << "not the beginning of the whole run's transcript";
        EXPECT_TRUE(transcript.empty() || transcript.back() == '\n') << "ends in a row cut short";
    }
    EXPECT_GT(killed_in_the_middle, 10u) << "too few kills landed in the middle of the script";
}

// With keys from a pipe whose writer is still there, the row being typed is
// there as the screen shows it, prompt and digits, and nothing past the
// keys taken has been read: whether the digits came in the same write as
// the line before them, or after cubrix had waited for them.
TEST_P(SignalEndTest, ARowTypedFromALivePipeIsLeftAsItStands)
{
    const int signal_number = GetParam();
    const std::string asked = program_title + "\n\n" + menu_prompt + "2\n\n" + first_number_prompt;
    const std::string typed = asked + "12";
    const struct {
        const char* name;
        std::vector<std::string> writes;  // each sent once the transcript ends as asked
    } arrivals[] = {{"with the line before", {"2\n12"}}, {"after a wait", {"2\n", "12"}}};
    for (const auto& arrival : arrivals) {
        SCOPED_TRACE(arrival.name);
        Pipe keys;
        ASSERT_TRUE(open_pipe(keys));
        int output = unnamed_file();
        ASSERT_GE(output, 0);
        const pid_t child = spawn_child(cubrix_with(keys.read, output));
        close_fd(keys.read);
        ASSERT_GT(child, 0);
        const auto shows = [&](const std::string& text) {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (contents_of(output) != text && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(5ms);
            }
            return contents_of(output) == text;
        };
        for (std::size_t at = 0; at < arrival.writes.size(); ++at) {
            if (at > 0) {
                EXPECT_TRUE(shows(asked)) << contents_of(output);
            }
            ASSERT_TRUE(write_all(keys.write, arrival.writes[at]));
        }
        EXPECT_TRUE(shows(typed)) << "the digits were not echoed while cubrix waited";
        const auto status = signal_and_reap(child, signal_number, 5s);
        close_fd(keys.write);
        ASSERT_TRUE(status) << "still running 5 s after the signal";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << "wait status " << *status;
        EXPECT_EQ(contents_of(output), typed);
        close_fd(output);
    }
}

// A signal right after a row ended, before anything else is written (the
// close's row, then its wait for a key from a pipe still open): the row is
// in the transcript with its line end, in a file and in a pipe alike.
TEST_P(SignalEndTest, ARowJustEndedIsInTheTranscript)
{
    const int signal_number = GetParam();
    const std::string shown =
        program_title + "\n\n" + menu_prompt + "4\n\n" + farewell_thanks + "\n" + quit_prompt + "\n";
    for (const bool into_a_file : {true, false}) {
        SCOPED_TRACE(into_a_file ? "into a file" : "into a pipe");
        Pipe keys;
        Pipe transcript;
        ASSERT_TRUE(open_pipe(keys));
        int output = -1;
        if (into_a_file) {
            output = unnamed_file();
        } else if (open_pipe(transcript)) {
            output = transcript.write;
        }
        ASSERT_GE(output, 0);
        ASSERT_TRUE(write_all(keys.write, "4\n"));
        const pid_t child = spawn_child(cubrix_with(keys.read, output));
        close_fd(keys.read);
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!process_blocked_in(child, SYS_poll) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        const auto status = signal_and_reap(child, signal_number, 5s);
        close_fd(keys.write);
        ASSERT_TRUE(status) << "still running 5 s after the signal";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal_number) << "wait status " << *status;
        if (into_a_file) {
            EXPECT_EQ(contents_of(output), shown);
            close_fd(output);
        } else {
            close_fd(transcript.write);
            EXPECT_EQ(read_available(transcript.read), shown);
            close_fd(transcript.read);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& p) { return name_of(p.param); });

// Killed by SIGKILL, which nothing can catch, at a random moment of a
// script piped in: the keys' bytes leave the pipe just before their
// answers go out, so the transcript holds no cycle whose keys are still in
// the pipe, and every cycle taken but the one in progress and those of the
// block that was going out when the kill came.
TEST(SigkillTest, WhatAPipeStillHoldsMatchesTheTranscript)
{
    // The transcript goes out in blocks of this much.
    constexpr std::size_t block_bytes = std::size_t{64} * 1024;
    const LongScript& script = the_script();
    const auto length = the_whole_run().length;
    std::mt19937 random(9);
    std::size_t killed_in_the_middle = 0;
    for (int trial = 0; trial < 30; ++trial) {
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<std::chrono::microseconds::rep>(0, length.count())(random));
        SCOPED_TRACE("trial " + std::to_string(trial) + ": killed after " + std::to_string(delay.count()) + " us");
        Pipe keys;
        ASSERT_TRUE(open_pipe(keys));
        int output = unnamed_file();
        ASSERT_GE(output, 0);
        const pid_t child = spawn_child(cubrix_with(keys.read, output));
        ASSERT_GT(child, 0);
        std::thread writer([&] {
            write_all(keys.write, script.keys);
            close_fd(keys.write);
        });
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        const auto status = wait_child(child, 10s);
        if (!status) {
            kill_child(child);
        }
        std::string left;
        while (read_within(keys.read, 10s, left)) {
        }
        writer.join();
        close_fd(keys.read);
        const std::string transcript = contents_of(output);
        close_fd(output);
        ASSERT_TRUE(status) << "still running 10 s after the signal";
        if (WIFEXITED(*status)) {
            continue;  // the script ran out first
        }
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "wait status " << *status;
        const auto offset = static_cast<off_t>(script.keys.size() - left.size());
        const std::size_t taken = cycles_taken(script, offset);
        const std::vector<int> results = results_in(transcript);
        killed_in_the_middle += taken > 0 ? 1 : 0;
        EXPECT_LE(results.size(), taken) << "results for cycles whose keys are still in the pipe";
        const std::string& whole = the_whole_run().transcript;
        const std::string with_the_block = whole.substr(0, std::min(whole.size(), transcript.size() + block_bytes));
        EXPECT_GE(results_in(with_the_block).size() + 1, taken)
            << results.size() << " results for " << taken << " cycles taken (offset " << offset << ")";
    }
    EXPECT_GT(killed_in_the_middle, 5u) << "too few kills landed in the middle of the script";
}

}  // namespace
