// The key reader over a fake byte source and a fake clock: bytes that come
// at given times and an end, the reader's calls on the source, the codes
// it gives and the offset it gives back.
#include "platform/key_decoding/key_reader.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/pc_keys.h"
#include "tests/support/esc_time.h"

namespace {

// Bytes that arrive at a time on the fake clock.
struct Arrival {
    int at_ms;
    std::string bytes;
};

enum class Kind : std::uint8_t {
    pipe,          // counts its bytes, never shows them (a POSIX pipe)
    peeking_pipe,  // counts and shows them (a Windows pipe)
    blind_pipe,    // cannot tell (a host's pipe under wine)
    file,          // a regular file, whole at once
};

constexpr int never = -1;

// The source's state, one at a time, as a system's is.
struct Fake {
    Kind kind = Kind::pipe;
    std::vector<Arrival> arrivals;
    int end_ms = never;  // when the writer closes
    std::int64_t now = 0;
    std::string unread;  // arrived and not read
    std::size_t next_arrival = 0;
    std::string calls;
    std::int64_t offset = -1;
    int interrupt_at = never;  // a signal comes in the first wait past it
};

Fake fake;

void arrive()
{
    while (fake.next_arrival < fake.arrivals.size() && fake.arrivals[fake.next_arrival].at_ms <= fake.now) {
        fake.unread += fake.arrivals[fake.next_arrival++].bytes;
    }
}

bool ended()
{
    return fake.end_ms != never && fake.now >= fake.end_ms && fake.next_arrival == fake.arrivals.size();
}

// The next time something happens, or never.
int next_event()
{
    if (fake.next_arrival < fake.arrivals.size()) {
        return fake.arrivals[fake.next_arrival].at_ms;
    }
    return fake.end_ms;
}

int fake_available()
{
    arrive();
    return fake.kind == Kind::blind_pipe ? -1 : static_cast<int>(fake.unread.size());
}

int fake_peek()
{
    arrive();
    return fake.unread.empty() ? -1 : static_cast<unsigned char>(fake.unread.front());
}

SourceWait fake_wait(int timeout_ms)
{
    arrive();
    if (!fake.unread.empty() || ended() || fake.kind == Kind::file) {
        return SourceWait::ready;
    }
    if (timeout_ms == 0) {
        return SourceWait::timed_out;
    }
    fake.calls += "wait(" + std::to_string(timeout_ms) + ") ";
    if (fake.interrupt_at != never && fake.now >= fake.interrupt_at) {
        fake.interrupt_at = never;
        fake.calls += "signal ";
        return SourceWait::interrupted;
    }
    const int next = next_event();
    if (next == never && timeout_ms < 0) {
        ADD_FAILURE() << "the reader waits for ever";
        fake.end_ms = static_cast<int>(fake.now);
        return SourceWait::ready;
    }
    if (next != never && (timeout_ms < 0 || next <= fake.now + timeout_ms)) {
        fake.now = std::max<std::int64_t>(fake.now, next);
        arrive();
        return SourceWait::ready;
    }
    fake.now += timeout_ms;
    return SourceWait::timed_out;
}

int fake_read(unsigned char* bytes, int count)
{
    if (fake.unread.empty() && fake_wait(-1) == SourceWait::interrupted) {
        return source_interrupted;
    }
    arrive();
    const int n = std::min(count, static_cast<int>(fake.unread.size()));
    std::copy_n(fake.unread.begin(), n, bytes);
    fake.unread.erase(0, static_cast<std::size_t>(n));
    fake.calls += "read(" + std::to_string(count) + ")=" + std::to_string(n) + " ";
    return n;
}

void fake_set_offset(std::int64_t offset)
{
    fake.offset = offset;
}

std::int64_t fake_now()
{
    return fake.now;
}

int out_count = 0;
void let_out()
{
    ++out_count;
    fake.calls += "out ";
}

// The reader's calls, one letter each: r reads a key (its code), w waits
// for one (1 or 0), k asks whether one is waiting (1 or 0).
struct ReaderCase {
    const char* name;
    Kind kind;
    std::vector<Arrival> arrivals;
    int end_ms;
    std::string steps;
    std::vector<int> results;
    std::string calls;
    std::int64_t offset = -1;  // given back, for a file
    std::int64_t clock = -1;   // the clock at the end, where it matters
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

class KeyReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(KeyReaderTest, GivesTheCodesTheBytesMake)
{
    const ReaderCase& c = GetParam();
    fake = Fake{};
    fake.kind = c.kind;
    fake.arrivals = c.arrivals;
    fake.end_ms = c.kind == Kind::file ? 0 : c.end_ms;
    out_count = 0;
    key_reader_open({fake_available, c.kind == Kind::peeking_pipe ? fake_peek : nullptr, fake_wait, fake_read,
                     fake_set_offset, fake_now, c.kind == Kind::file, nullptr, nullptr},
                    KeySource::script, -1);
    if (c.kind != Kind::file) {
        key_reader_before_block(let_out);
    }
    std::vector<int> results;
    for (const char step : c.steps) {
        int result = 0;
        do {
            result = step == 'r' ? key_reader_read() : step == 'w' ? key_reader_wait() : key_reader_waiting() ? 1 : 0;
        } while (result == key_reader_interrupted);
        results.push_back(result);
    }
    key_reader_give_back();
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(fake.calls, c.calls);
    EXPECT_EQ(fake.offset, c.offset);
    if (c.clock >= 0) {
        EXPECT_EQ(fake.now, c.clock);
    }
}

const std::string esc = "\x1b";
// The reader's wait for the rest of a sequence, and bytes that come well
// inside it or well past it.
const std::string esc_wait = "wait(" + std::to_string(key_decoder_escape_timeout_ms) + ") ";
constexpr int inside_ms = static_cast<int>(well_inside_the_esc_time.count());
constexpr int past_ms = static_cast<int>(well_past_the_esc_time.count());

INSTANTIATE_TEST_SUITE_P(
    Sources, KeyReaderTest,
    ::testing::Values(
        ReaderCase{"FileReadInBlocksAndGivenBackAfterTheLastKey",
                   Kind::file,
                   {{0, "12\n34\n"}},
                   0,
                   "rr",
                   {'1', '2'},
                   "read(4096)=6 ",
                   2},
        ReaderCase{"FileToItsEnd",
                   Kind::file,
                   {{0, "ab"}},
                   0,
                   "rrr",
                   {'a', 'b', console_end_of_input},
                   "read(4096)=2 read(4096)=0 ",
                   2},
        ReaderCase{"PipeReadAByteAtATime",
                   Kind::pipe,
                   {{0, "ab"}},
                   0,
                   "rrr",
                   {'a', 'b', console_end_of_input},
                   "read(1)=1 read(1)=1 read(1)=0 "},
        // Both codes of an extended key are one key: the offset after both.
        ReaderCase{"ExtendedKeyIsOneKey", Kind::file, {{0, esc + "[3~x"}}, 0, "r", {key_extended}, "read(4096)=5 ", 4},
        ReaderCase{"SequenceSplitWithinTheEscTime",
                   Kind::pipe,
                   {{0, esc + "["}, {inside_ms, "C"}},
                   2 * inside_ms,
                   "rr",
                   {key_extended, scan_right},
                   "read(1)=1 read(1)=1 out " + esc_wait + "read(1)=1 "},
        // A lone Esc takes effect after the Esc time; what comes later
        // starts afresh.
        ReaderCase{"LoneEscAfterTheEscTime",
                   Kind::pipe,
                   {{0, esc}, {past_ms, "[D"}},
                   2 * past_ms,
                   "rrr",
                   {key_escape, '[', 'D'},
                   "read(1)=1 out " + esc_wait + "out wait(-1) read(1)=1 read(1)=1 ",
                   -1,
                   past_ms},
        ReaderCase{"EscAtTheEndIsAlone",
                   Kind::pipe,
                   {{0, esc}},
                   0,
                   "rr",
                   {key_escape, console_end_of_input},
                   "read(1)=1 read(1)=0 "},
        ReaderCase{"SequenceCutByTheEnd",
                   Kind::file,
                   {{0, esc + "[1"}},
                   0,
                   "rr",
                   {key_extended, unknown_key_scan_code},
                   "read(4096)=3 read(4096)=0 ",
                   3},
        // The output waiting for a read goes out only before a read that
        // would block: not while the next keys are there, nor for a pipe at
        // its end.
        ReaderCase{"OutputOnlyBeforeAReadThatWouldBlock",
                   Kind::pipe,
                   {{0, "12"}, {50, "3"}},
                   50,
                   "rrrw",
                   {'1', '2', '3', 0},
                   "read(1)=1 read(1)=1 out wait(-1) read(1)=1 read(1)=0 "},
        ReaderCase{"EscOfAnOpenPipeLetsTheOutputOut",
                   Kind::pipe,
                   {{0, "1" + esc}},
                   past_ms,
                   "rr",
                   {'1', key_escape},
                   "read(1)=1 read(1)=1 out " + esc_wait},
        ReaderCase{"EscOfAClosedPipeDecidesAtOnce",
                   Kind::pipe,
                   {{0, "1" + esc}},
                   0,
                   "rr",
                   {'1', key_escape},
                   "read(1)=1 read(1)=1 read(1)=0 "},
        // CR LF: the LF goes with its Enter only once the next key is read.
        ReaderCase{"LfOfACrLfTakenWithTheNextKey",
                   Kind::file,
                   {{0, "5\r\nrest"}},
                   0,
                   "rrr",
                   {'5', key_enter, 'r'},
                   "read(4096)=7 ",
                   4},
        ReaderCase{"RunEndingOnTheEnterLeavesItsLf",
                   Kind::file,
                   {{0, "5\r\nrest"}},
                   0,
                   "rr",
                   {'5', key_enter},
                   "read(4096)=7 ",
                   2},
        ReaderCase{"CrLfReadToTheEndTakesTheLf",
                   Kind::file,
                   {{0, "2\r\n"}},
                   0,
                   "rrr",
                   {'2', key_enter, console_end_of_input},
                   "read(4096)=3 read(4096)=0 ",
                   3},
        // The wait after a CR takes nothing: at a file's very end the LF
        // stays, as from a pipe that cannot be looked into.
        ReaderCase{"WaitAfterACrAtTheEndOfAFileLeavesTheLf",
                   Kind::file,
                   {{0, "4\r\n"}},
                   0,
                   "rrw",
                   {'4', key_enter, 1},
                   "read(4096)=3 ",
                   2},
        ReaderCase{"WaitAfterACrReadsNothingOfAPipe",
                   Kind::pipe,
                   {{0, "4\r\n"}},
                   0,
                   "rrw",
                   {'4', key_enter, 1},
                   "read(1)=1 read(1)=1 "},
        // A pipe that shows its bytes: the LF alone after a CR is read past,
        // and the wait goes on for the next byte, which stays unread.
        ReaderCase{"WaitReadsPastALoneLfOfAPipeThatShowsIt",
                   Kind::peeking_pipe,
                   {{0, "4\r\n"}, {500, "k"}},
                   never,
                   "rrwr",
                   {'4', key_enter, 1, 'k'},
                   "read(1)=1 read(1)=1 read(1)=1 out wait(-1) read(1)=1 ",
                   -1,
                   500},
        ReaderCase{"WaitAfterACrLfWithMoreBehindItReadsNothing",
                   Kind::peeking_pipe,
                   {{0, "4\r\nk"}},
                   never,
                   "rrw",
                   {'4', key_enter, 1},
                   "read(1)=1 read(1)=1 "},
        // Whether a key will surely come: every byte but the LF of a CR LF.
        ReaderCase{"LfAfterACrIsNoKeyWaiting",
                   Kind::pipe,
                   {{0, "7\r\n"}},
                   never,
                   "rrk",
                   {'7', key_enter, 0},
                   "read(1)=1 read(1)=1 read(1)=1 "},
        ReaderCase{"LfAfterACrSeenIsNoKeyWaiting",
                   Kind::peeking_pipe,
                   {{0, "7\r\n"}},
                   never,
                   "rrk",
                   {'7', key_enter, 0},
                   "read(1)=1 read(1)=1 "},
        ReaderCase{"ByteWaitingIsAKeyUnread", Kind::pipe, {{0, "x"}}, never, "kr", {1, 'x'}, "read(1)=1 "},
        ReaderCase{"NothingYetIsNoKeyWaiting", Kind::pipe, {{10, "x"}}, never, "k", {0}, ""},
        // A pipe that cannot tell what it holds is read to know.
        ReaderCase{"BlindPipeWaitsByReading",
                   Kind::blind_pipe,
                   {{0, "9"}},
                   0,
                   "wrr",
                   {1, '9', console_end_of_input},
                   "read(1)=1 read(1)=0 "}),
    [](const auto& p) { return std::string(p.param.name); });

// A signal in a wait is handed up, and the read asked again goes on.
TEST(KeyReaderSignalTest, AnInterruptedWaitIsAskedAgain)
{
    fake = Fake{};
    fake.arrivals = {{0, esc}, {past_ms, "x"}};
    fake.end_ms = 2 * past_ms;
    fake.interrupt_at = 0;
    key_reader_open({fake_available, nullptr, fake_wait, fake_read, fake_set_offset, fake_now, false, nullptr, nullptr},
                    KeySource::script, -1);
    EXPECT_EQ(key_reader_read(), key_reader_interrupted);
    EXPECT_EQ(key_reader_read(), key_escape);
    EXPECT_EQ(key_reader_read(), 'x');
}

}  // namespace
