#include "platform/terminal/posix_key_input.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "tests/support/child_process.h"
#include "tests/support/esc_time.h"

namespace {

std::vector<int> read_keys(int count)
{
    std::vector<int> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back(key_reader_read());
    }
    return keys;
}

void write_keys(int fd, const std::string& bytes)
{
    ASSERT_TRUE(write_all(fd, bytes));
}

class PipeInputTest : public ::testing::Test {
protected:
    int ends[2] = {-1, -1};

    void SetUp() override
    {
        ASSERT_EQ(pipe(ends), 0);
        key_input_open(ends[0], KeySource::script, -1);
    }
    void TearDown() override
    {
        close(ends[0]);
        if (ends[1] >= 0) {
            close(ends[1]);
        }
    }
    void close_writer()
    {
        close(ends[1]);
        ends[1] = -1;
    }
    // What the next reader would get were the run to end now: a pipe that
    // is peeked at gives its keys' bytes up as the run ends or its output
    // goes out.
    int left_in_pipe()
    {
        key_reader_take_keys();
        int count = -1;
        ioctl(ends[0], FIONREAD, &count);
        return count;
    }
};

// What follows the last key read stays in the pipe for the next reader.
TEST_F(PipeInputTest, NothingPastTheLastKeyReadLeavesThePipe)
{
    write_keys(ends[1], "a\x1b[Db\n");
    EXPECT_EQ(key_reader_read(), 'a');
    EXPECT_EQ(left_in_pipe(), 5);
    EXPECT_EQ(read_keys(2), (std::vector<int>{key_extended, scan_left}));
    EXPECT_EQ(left_in_pipe(), 2);
    EXPECT_TRUE(key_reader_waiting());
    EXPECT_EQ(key_reader_wait(), 1);
    EXPECT_EQ(left_in_pipe(), 2);
    EXPECT_EQ(read_keys(2), (std::vector<int>{'b', key_enter}));
    EXPECT_EQ(left_in_pipe(), 0);
}

TEST_F(PipeInputTest, EndOfInputIsReportedAndStays)
{
    write_keys(ends[1], "7\r\n");
    close_writer();
    EXPECT_EQ(read_keys(2), (std::vector<int>{'7', key_enter}));
    // Only the LF of the CR LF is left: no key is waiting.
    EXPECT_FALSE(key_reader_waiting());
    EXPECT_EQ(key_reader_wait(), 0);
    EXPECT_EQ(key_reader_read(), console_end_of_input);
    EXPECT_EQ(key_reader_read(), console_end_of_input);
    EXPECT_FALSE(key_reader_waiting());
}

TEST_F(PipeInputTest, EscAtTheEndOfInputIsALoneEsc)
{
    write_keys(ends[1], "\x1b");
    close_writer();
    EXPECT_TRUE(key_reader_waiting());
    EXPECT_EQ(read_keys(2), (std::vector<int>{key_escape, console_end_of_input}));
}

// Writes the bytes after the pause, from another thread, while the test
// reads keys.
class LaterWrite {
public:
    LaterWrite(int fd, std::string bytes, std::chrono::milliseconds pause)
        : writer_([fd, bytes = std::move(bytes), pause] {
              std::this_thread::sleep_for(pause);
              write_keys(fd, bytes);
          })
    {
    }
    ~LaterWrite() { writer_.join(); }

private:
    std::thread writer_;
};

TEST_F(PipeInputTest, SequenceSplitAcrossWritesWithinTheEscTimeDecodesWhole)
{
    write_keys(ends[1], "\x1b[");
    LaterWrite rest(ends[1], "C", well_inside_the_esc_time);
    EXPECT_EQ(read_keys(2), (std::vector<int>{key_extended, scan_right}));
}

// A program driving the script that sends Esc and waits for what it does
// must not wait for ever: the Esc is a key of its own after the same short
// time as at a terminal, and what comes later starts afresh.
TEST_F(PipeInputTest, LoneEscTakesEffectAfterTheEscTime)
{
    write_keys(ends[1], "\x1b");
    LaterWrite rest(ends[1], "[D", well_past_the_esc_time);
    EXPECT_EQ(read_keys(3), (std::vector<int>{key_escape, '[', 'D'}));
}

TEST_F(PipeInputTest, WaitingWithNothingWrittenYetIsFalse)
{
    EXPECT_FALSE(key_reader_waiting());
    write_keys(ends[1], "x");
    EXPECT_TRUE(key_reader_waiting());
    EXPECT_EQ(left_in_pipe(), 1);
}

// The answer of a very large terminal, between keys typed before and after
// it: the answer is taken out, the keys decode in their order, and nothing
// past the answer is read meanwhile.
TEST_F(PipeInputTest, CursorReportIsTakenFromAmongTypedKeys)
{
    write_keys(ends[1], "a\x1b[D\x1b[1200;1000Rb");
    int row = 0;
    int column = 0;
    ASSERT_TRUE(key_input_take_cursor_report(1000, row, column));
    EXPECT_EQ(row, 1200);
    EXPECT_EQ(column, 1000);
    EXPECT_EQ(left_in_pipe(), 1);
    EXPECT_EQ(read_keys(4), (std::vector<int>{'a', key_extended, scan_left, 'b'}));
    EXPECT_EQ(left_in_pipe(), 0);
}

int blocks = 0;
void count_block()
{
    ++blocks;
}

// The output waiting for a read goes out only when the read would block:
// not while the script's next keys are already in the pipe.
TEST_F(PipeInputTest, BlockHookRunsOnlyBeforeAReadThatWouldBlock)
{
    blocks = 0;
    key_reader_before_block(count_block);
    write_keys(ends[1], "12");
    EXPECT_EQ(read_keys(2), (std::vector<int>{'1', '2'}));
    EXPECT_EQ(blocks, 0);
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        write_keys(ends[1], "3");
    });
    EXPECT_EQ(key_reader_read(), '3');
    later.join();
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(left_in_pipe(), 0);
    // A pipe whose writer has closed is at its end: nothing waits for it.
    close_writer();
    EXPECT_EQ(key_reader_wait(), 0);
    EXPECT_EQ(blocks, 1);
}

// An Esc waits the Esc time for the rest of a sequence. Only a pipe that is
// still open lets the output out for that wait; one whose writer has closed
// decides the Esc at once.
class EscWaitTest : public PipeInputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EscWaitTest, LetsTheOutputOutOnlyWhileThePipeIsOpen)
{
    const bool closed = GetParam();
    blocks = 0;
    key_reader_before_block(count_block);
    write_keys(ends[1], "12\x1b");
    if (closed) {
        close_writer();
    }
    EXPECT_EQ(read_keys(3), (std::vector<int>{'1', '2', key_escape}));
    EXPECT_EQ(blocks, closed ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Pipes, EscWaitTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Closed" : "Open"); });

// A wait after a CR reads nothing: the byte after it may be its LF, which
// only the next key read takes.
TEST_F(PipeInputTest, WaitAfterACarriageReturnReadsNothing)
{
    write_keys(ends[1], "5\r\nx");
    EXPECT_EQ(read_keys(2), (std::vector<int>{'5', key_enter}));
    EXPECT_EQ(key_reader_wait(), 1);
    EXPECT_EQ(left_in_pipe(), 2);
    EXPECT_EQ(key_reader_read(), 'x');
    EXPECT_EQ(left_in_pipe(), 0);
}

class FileInputTest : public ::testing::Test {
protected:
    int fd = -1;

    void open_with(const std::string& content)
    {
        fd = unnamed_file(content);
        ASSERT_GE(fd, 0);
        key_input_open(fd, KeySource::script, -1);
    }
    void TearDown() override
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    off_t offset() { return lseek(fd, 0, SEEK_CUR); }
};

// A file is read in blocks; at the end its offset stands just after the
// last key taken, as a shell's read leaves it.
TEST_F(FileInputTest, OffsetIsSetBackToJustAfterTheLastKeyTaken)
{
    open_with("12\n34\n");
    EXPECT_EQ(read_keys(2), (std::vector<int>{'1', '2'}));
    EXPECT_TRUE(key_reader_waiting());
    key_reader_give_back();
    EXPECT_EQ(offset(), 2);
    key_reader_give_back();
    EXPECT_EQ(offset(), 2);
}

// The LF of a CR LF joins its Enter when the next key is read, as from a
// pipe: a run that ends on the Enter leaves the LF for the next reader.
TEST_F(FileInputTest, LfOfACrLfJoinsItsEnterOnlyWithTheNextKey)
{
    open_with("5\r\nrest");
    EXPECT_EQ(read_keys(2), (std::vector<int>{'5', key_enter}));
    key_reader_give_back();
    EXPECT_EQ(offset(), 2);
}

TEST_F(FileInputTest, WaitAfterACarriageReturnTakesNothing)
{
    open_with("5\r\nrest");
    EXPECT_EQ(read_keys(2), (std::vector<int>{'5', key_enter}));
    EXPECT_EQ(key_reader_wait(), 1);
    key_reader_give_back();
    EXPECT_EQ(offset(), 2);
}

TEST_F(FileInputTest, LfOfACrLfIsTakenWithTheKeyAfterIt)
{
    open_with("5\r\nrest");
    EXPECT_EQ(read_keys(3), (std::vector<int>{'5', key_enter, 'r'}));
    key_reader_give_back();
    EXPECT_EQ(offset(), 4);
}

TEST_F(FileInputTest, BothCodesOfAnExtendedKeyAreOneKey)
{
    open_with("\x1b[3~x");
    EXPECT_EQ(key_reader_read(), 0);
    key_reader_give_back();
    EXPECT_EQ(offset(), 4);
}

TEST_F(FileInputTest, WholeFileThenEndOfInput)
{
    open_with("ab");
    // A regular file never blocks, so nothing waits on it.
    blocks = 0;
    key_reader_before_block(count_block);
    EXPECT_EQ(read_keys(3), (std::vector<int>{'a', 'b', console_end_of_input}));
    EXPECT_EQ(blocks, 0);
    key_reader_give_back();
    EXPECT_EQ(offset(), 2);
}

}  // namespace
