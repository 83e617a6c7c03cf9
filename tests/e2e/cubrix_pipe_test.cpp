// The real cubrix binary with a script of answers piped in (or in a file)
// and its transcript written to a file.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/program_texts.h"
#include "tests/support/pty_session.h"

using namespace std::chrono_literals;

namespace {

// The title and the empty line after it, as a transcript begins.
const std::string title_lines = program_title + "\n\n";

std::string joined(const std::vector<std::string>& lines)
{
    std::string result;
    for (const auto& line : lines) {
        result += line + "\n";
    }
    return result;
}

PipedRun run_script(std::string_view script, const std::string& lang = "C.UTF-8",
                    std::chrono::milliseconds timeout = 10s)
{
    PipedOptions options;
    options.lang = lang;
    options.timeout = timeout;
    return run_piped(CUBRIX_PATH, script, options);
}

void expect_plain_text(const PipedRun& run)
{
    EXPECT_EQ(run.transcript.find('\x1b'), std::string::npos) << "escape byte in the transcript";
    EXPECT_EQ(run.transcript.find('\a'), std::string::npos) << "BEL in the transcript";
}

struct TranscriptCase {
    const char* name;
    std::string lang;
    std::string left_pointer;   // the corner at the end, message left of it
    std::string right_pointer;  // the corner first, message right of it
    friend void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }
};

class TranscriptTest : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(TranscriptTest, WholeSessionMatchesItsTranscript)
{
    const auto& c = GetParam();
    // Credits, a bad menu entry, a bad dice entry, a one-sided die (always
    // 1), the calculator from the continue question, and the close.
    auto run = run_script("3\n12x\n1\nx\n1\n3\n7\n3\n6\n4\nk", c.lang);
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(0)) << run.status->describe() << run.errors;
    expect_plain_text(run);
    EXPECT_EQ(run.transcript, joined({program_title,
                                      "",
                                      menu_prompt + "3",
                                      "",
                                      credits_authors,
                                      credits_outlook,
                                      "",
                                      menu_prompt + "12x",
                                      std::string(39, ' ') + "[Invalid character]" + c.left_pointer,
                                      "",
                                      menu_prompt + "1",
                                      "",
                                      sides_prompt + "x",
                                      std::string(22, ' ') + c.right_pointer + "[Invalid character]",
                                      "",
                                      sides_prompt + "1",
                                      dice_roll_heading,
                                      "1 ",
                                      continue_prompt + "3",
                                      "",
                                      first_number_prompt + "7",
                                      operation_prompt + "3",
                                      second_number_prompt + "6",
                                      "42",
                                      "",
                                      menu_prompt + "4",
                                      "",
                                      farewell_thanks,
                                      quit_prompt}));
    // The closing key was waited for, not read: a script's keys are not
    // type-ahead, so it stays for the next reader.
    EXPECT_EQ(run.unread_input, "k");
}

INSTANTIATE_TEST_SUITE_P(Locales, TranscriptTest,
                         ::testing::Values(TranscriptCase{"Utf8", "C.UTF-8", "──┘", "└──"},
                                           TranscriptCase{"Ascii", "C", "--+", "+--"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PipeTest, DiceRollHasTheShapeOfARoll)
{
    auto run = run_script("1\n6\n2\n4\n");
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(0)) << run.status->describe();
    std::smatch m;
    EXPECT_TRUE(std::regex_search(run.transcript, m, std::regex("\nDice roll:\n[1-6] \nContinue Rolling\\?")))
        << run.transcript;
}

TEST(PipeTest, CtrlCReadsExactlyOneKeyAtTheNotice)
{
    auto run = run_script("7\x03"
                          "ab");
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(1)) << run.status->describe();
    expect_plain_text(run);
    // The run ends the notice's row, so the transcript ends with a line end.
    EXPECT_EQ(run.transcript, title_lines + menu_prompt + "7" + ctrl_c_echo + "\n\n" + break_notice + "\n");
    EXPECT_EQ(run.unread_input, "b");
}

struct EndCase {
    const char* name;
    std::string script;
    std::string transcript;
    int code;
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
};

class EndOfInputTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfInputTest, ScriptEndingEarlyEndsTheRunAtOnce)
{
    const auto& c = GetParam();
    auto run = run_script(c.script, "C.UTF-8", 1s);
    ASSERT_TRUE(run.status) << "still running after a second:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(c.code)) << run.status->describe() << run.errors;
    expect_plain_text(run);
    EXPECT_EQ(run.transcript, c.transcript);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndOfInputTest,
    ::testing::Values(
        EndCase{"NoInput", "", title_lines + menu_prompt + "\n", 1},
        EndCase{"MidLine", "12", title_lines + menu_prompt + "12\n", 1},
        EndCase{"AfterAnAnswer", "3\n",
                title_lines + menu_prompt + "3\n\n" + credits_authors + "\n" + credits_outlook + "\n\n" + menu_prompt +
                    "\n",
                1},
        EndCase{"AtANumberPrompt", "2\n7\n",
                title_lines + menu_prompt + "2\n\n" + first_number_prompt + "7\n" + operation_prompt + "\n", 1},
        // At the close the end of input counts as the key.
        EndCase{"AtPressAnyKeyToQuit", "4\n",
                title_lines + menu_prompt + "4\n\n" + farewell_thanks + "\n" + quit_prompt + "\n", 0},
        // At the notice it ends the wait; the code of the Ctrl-C stands.
        EndCase{"AtTheNotice", "\x03", title_lines + menu_prompt + ctrl_c_echo + "\n\n" + break_notice + "\n", 1}),
    [](const auto& p) { return std::string(p.param.name); });

// A transcript row is what the screen shows when the output leaves it:
// characters erased with Backspace or Left, or cleared with Esc, are gone;
// what the row rule leaves stays. The same from a pipe and from a file.
struct HonestRowCase {
    const char* name;
    std::string keys;                // at the first menu prompt, before 4 closes
    std::vector<std::string> lines;  // the transcript from its third line on
    friend void PrintTo(const HonestRowCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::string> lines_of(const std::string& transcript)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = transcript.find('\n'); end != std::string::npos; end = transcript.find('\n', start)) {
        lines.push_back(transcript.substr(start, end - start));
        start = end + 1;
    }
    if (start < transcript.size()) {
        lines.push_back(transcript.substr(start) + "(no line end)");
    }
    return lines;
}

class HonestRowTest : public ::testing::TestWithParam<std::tuple<HonestRowCase, bool>> {};

TEST_P(HonestRowTest, RowShowsWhatTheScreenShowed)
{
    const auto& [c, from_file] = GetParam();
    PipedOptions options;
    options.input_is_file = from_file;
    auto run = run_piped(CUBRIX_PATH, c.keys + "4\n", options);
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(0)) << run.status->describe() << run.errors;
    auto lines = lines_of(run.transcript);
    ASSERT_GE(lines.size(), 2 + c.lines.size()) << run.transcript;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + static_cast<long>(c.lines.size())),
              c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HonestRowTest,
    ::testing::Combine(::testing::Values(HonestRowCase{"Backspace", "34\b\b3\n", {menu_prompt + "3", ""}},
                                         HonestRowCase{"Left", "12\x1b[D3\n", {menu_prompt + "13", ""}},
                                         // The prompt's own trailing blank stays: cubrix wrote it.
                                         HonestRowCase{"Esc", "45\x1b", {menu_prompt, "", menu_prompt + "4"}},
                                         HonestRowCase{"RowRule",
                                                       std::string(22, '1'),
                                                       {menu_prompt + std::string(22, '1'), menu_prompt + "4"}}),
                       ::testing::Bool()),
    [](const auto& p) {
        return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "FromAFile" : "FromAPipe");
    });

// The LF of a CR LF belongs to its Enter only once the next key is read: a
// run that ends on the Enter leaves the same bytes from a pipe and a file.
TEST(ScriptInputTest, PipeAndFileLeaveTheSameBytesBehind)
{
    for (bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "file" : "pipe");
        PipedOptions options;
        options.input_is_file = from_file;
        auto run = run_piped(CUBRIX_PATH, "\x03\r\nREST\n", options);
        ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
        EXPECT_TRUE(run.status->is_code(1)) << run.status->describe();
        EXPECT_EQ(run.unread_input, "\nREST\n");
    }
}

// The close waits for a key and takes none: the next reader gets the bytes
// after the Enter that chose the close, the LF of a CR LF too, since only a
// key read would take it. The same from a pipe and from a file.
struct CloseCase {
    const char* name;
    std::string script;
    std::string unread;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseLeavesTest : public ::testing::TestWithParam<std::tuple<CloseCase, bool>> {};

TEST_P(CloseLeavesTest, NextReaderGetsTheBytesAfterTheEnter)
{
    const auto& [c, from_file] = GetParam();
    PipedOptions options;
    options.input_is_file = from_file;
    auto run = run_piped(CUBRIX_PATH, c.script, options);
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(0)) << run.status->describe() << run.errors;
    EXPECT_TRUE(run.transcript.ends_with(quit_prompt + "\n")) << run.transcript;
    EXPECT_EQ(run.unread_input, c.unread);
}

INSTANTIATE_TEST_SUITE_P(Enters, CloseLeavesTest,
                         ::testing::Combine(::testing::Values(CloseCase{"Cr", "4\rREST\n", "REST\n"},
                                                              CloseCase{"CrLf", "4\r\nREST\n", "\nREST\n"},
                                                              CloseCase{"Lf", "4\nREST\n", "REST\n"},
                                                              CloseCase{"CrLfAtTheEnd", "4\r\n", "\n"}),
                                            ::testing::Bool()),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "FromAFile" : "FromAPipe");
                         });

// An Esc at the very end of a script, from a file or a pipe whose writer
// has closed: nobody could have seen the digits it clears, so the row goes
// out as the screen shows it, with no Backspace mending it.
TEST(ScriptInputTest, EscAtTheEndLeavesTheRowAsTheScreenShowsIt)
{
    for (bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "file" : "pipe");
        PipedOptions options;
        options.input_is_file = from_file;
        auto run = run_piped(CUBRIX_PATH, "12\x1b", options);
        ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
        EXPECT_TRUE(run.status->is_code(1)) << run.status->describe() << run.errors;
        EXPECT_EQ(run.transcript, title_lines + menu_prompt + "\n\n" + menu_prompt + "\n");
    }
}

// A script file that a shell shares out among several readers, as in
// { read first; cubrix; cat; } < file: cubrix starts where the first reader
// stopped, and the next one gets exactly the bytes after the last key
// cubrix took.
struct SharedFileCase {
    const char* name;
    std::string keys;  // what cubrix takes
    std::string rest;  // what follows, for the next reader
    int code;
    std::string beginning;  // how the transcript begins
    friend void PrintTo(const SharedFileCase& c, std::ostream* os) { *os << c.name; }
};

class SharedScriptFileTest : public ::testing::TestWithParam<SharedFileCase> {};

std::string read_rest(int fd)
{
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

TEST_P(SharedScriptFileTest, NextReaderGetsTheBytesAfterTheLastKeyTaken)
{
    const auto& c = GetParam();
    const std::string first_line = "someone else's line\n";
    const int fd = unnamed_file(first_line + c.keys + c.rest);
    ASSERT_GE(fd, 0);
    std::string first(first_line.size(), '\0');
    ASSERT_EQ(read(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));

    auto run = run_piped(CUBRIX_PATH, fd);
    ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
    EXPECT_TRUE(run.status->is_code(c.code)) << run.status->describe() << run.errors;
    EXPECT_TRUE(run.transcript.starts_with(c.beginning)) << run.transcript;
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(first_line.size() + c.keys.size()));
    EXPECT_EQ(read_rest(fd), c.rest);
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(Scripts, SharedScriptFileTest,
                         ::testing::Values(
                             // The closing key is waited for, not taken.
                             SharedFileCase{"ClosedByTheNextKey", "3\n4\n", "k\nfor the next reader\n", 0,
                                            title_lines + menu_prompt + "3\n"},
                             // At the notice exactly one key is taken.
                             SharedFileCase{"EndedByCtrlC",
                                            "7\x03"
                                            "a",
                                            "b\nfor the next reader\n", 1,
                                            title_lines + menu_prompt + "7" + ctrl_c_echo + "\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

// --- How a script's transcript goes out ---------------------------------------

namespace {

// A script that ends at "Press any key to quit": a calculation, the credits
// and the close.
const std::string whole_script = "2\n7\n3\n6\n3\n4\n ";

// Each write cubrix makes to its standard output, in order: a
// sequenced-packet socket keeps the bounds of every write.
std::vector<std::string> writes_of_run(int input_fd)
{
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        ADD_FAILURE() << "no socket pair";
        return {};
    }
    ChildSetup setup{{CUBRIX_PATH}, environment_with({"LC_ALL=C"})};
    setup.input = input_fd;
    setup.output = ends[1];
    const pid_t child = spawn_child(setup);
    close_fd(ends[1]);
    std::vector<std::string> writes;
    std::vector<char> record(1 << 20);
    for (;;) {
        pollfd ready{ends[0], POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) {
            ADD_FAILURE() << "no end of output within 10 s";
            break;
        }
        const ssize_t got = recv(ends[0], record.data(), record.size(), 0);
        if (got <= 0) {
            break;
        }
        writes.emplace_back(record.data(), static_cast<std::size_t>(got));
    }
    close_fd(ends[0]);
    const auto status = wait_child(child, 10s);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "did not close with 0";
    if (!status) {
        kill_child(child);
    }
    return writes;
}

std::string joined_writes(const std::vector<std::string>& writes)
{
    std::string all;
    for (const auto& each : writes) {
        all += each;
    }
    return all;
}

}  // namespace

// Nobody waits for a line of a script whose keys are all there already: the
// whole transcript leaves in one write, from a file and from a pipe alike.
TEST(ScriptWritesTest, AScriptThatIsAllThereGoesOutInOneWrite)
{
    int file = unnamed_file(whole_script);
    const auto from_file = writes_of_run(file);
    close_fd(file);
    EXPECT_EQ(from_file.size(), 1u);
    EXPECT_NE(joined_writes(from_file).find(credits_outlook + "\n"), std::string::npos);

    Pipe pipe;
    ASSERT_TRUE(open_pipe(pipe));
    ASSERT_TRUE(write_all(pipe.write, whole_script));
    close_fd(pipe.write);
    const auto from_pipe = writes_of_run(pipe.read);
    close_fd(pipe.read);
    EXPECT_EQ(from_pipe.size(), 1u);
    EXPECT_EQ(joined_writes(from_pipe), joined_writes(from_file));
}

// A long transcript does not gather without bound: it goes out in blocks
// of 64 KiB, each cut where a row of the screen ended.
TEST(ScriptWritesTest, ALongTranscriptGoesOutInBlocksOf64KiB)
{
    std::string script;
    for (int i = 0; i < 2000; ++i) {
        script += "2\n7\n3\n6\n";
    }
    int file = unnamed_file(script + "4\n ");
    const auto writes = writes_of_run(file);
    close_fd(file);
    ASSERT_GE(writes.size(), 2u);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        EXPECT_GE(writes[i].size(), 64u * 1024) << "write " << i;
        EXPECT_LT(writes[i].size(), 64u * 1024 + 256) << "write " << i;
        EXPECT_EQ(writes[i].back(), '\n') << "write " << i;
    }
    EXPECT_NE(joined_writes(writes).find(quit_prompt), std::string::npos);
}

// --- What a script leaves for the next reader -----------------------------------

namespace {

// A CR LF script closed at "Press any key to quit": the wait for the closing
// key leaves the same bytes for the next reader from a file as from a pipe,
// with no LF of the answer's CR LF left over in one of them only.
struct RestCase {
    const char* name;
    std::string script;
    friend void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }
};

class ScriptRestAtTheCloseTest : public ::testing::TestWithParam<RestCase> {};

TEST_P(ScriptRestAtTheCloseTest, FileAndPipeLeaveTheSameBytes)
{
    std::string left[2];
    for (bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "file" : "pipe");
        PipedOptions options;
        options.input_is_file = from_file;
        auto run = run_piped(CUBRIX_PATH, GetParam().script, options);
        ASSERT_TRUE(run.status) << "still running:\n" << run.transcript;
        EXPECT_TRUE(run.status->is_code(0)) << run.status->describe() << run.errors;
        EXPECT_TRUE(run.transcript.ends_with(quit_prompt + "\n")) << run.transcript;
        EXPECT_TRUE(run.unread_input.ends_with("REST\n")) << run.unread_input;
        left[from_file ? 1 : 0] = run.unread_input;
    }
    EXPECT_EQ(left[1], left[0]) << "the file leaves other bytes than the pipe";
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptRestAtTheCloseTest,
                         ::testing::Values(RestCase{"CrLfThenCrLf", "4\r\n\r\nREST\n"},
                                           RestCase{"CrLfThenLf", "4\r\n\nREST\n"},
                                           RestCase{"LfThenCrLf", "4\n\r\nREST\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Keys from a file, the screen a terminal: a SIGTERM in the pause of the
// error pointer's tones leaves the file's offset just after the last key
// taken, the Enter of the bad entry, so that the next reader gets the rest.
TEST(ScriptRestTest, SigtermInTheErrorPointersPauseLeavesTheRestOfAFile)
{
    const std::string taken = "12x\n";
    const std::string rest = "3\n4\n";
    const int script = unnamed_file(taken + rest);
    ASSERT_GE(script, 0);
    PtySession cubrix("/bin/sh", {"-c", "exec '" + std::string(CUBRIX_PATH) + "' <&" + std::to_string(script)},
                      PtySession::Options{});
    ASSERT_TRUE(cubrix.started());
    ASSERT_TRUE(cubrix.wait_until([&] {
        return cubrix.screen().find("[Invalid character]") != std::string::npos &&
               process_blocked_in(cubrix.pid(), SYS_clock_nanosleep);
    })) << "no pause after the pointer\n"
        << cubrix.screen();

    cubrix.send_signal(SIGTERM);
    auto status = cubrix.wait_exit();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->is_signal(SIGTERM)) << status->describe();
    EXPECT_EQ(lseek(script, 0, SEEK_CUR), static_cast<off_t>(taken.size()));
    EXPECT_EQ(read_rest(script), rest);
    close(script);
}

}  // namespace

// --- A script from a pipe, a named pipe or a stream socket --------------------

namespace {

enum class Feed : unsigned char { pipe, named_pipe, socket };

// The two ends of the input, the writer's for the test and the reader's
// for cubrix, which the test reads on from after the run.
struct FeedEnds {
    int read = -1;
    int write = -1;
    std::string fifo_dir;
};

bool open_feed(Feed kind, FeedEnds& ends)
{
    if (kind == Feed::pipe) {
        Pipe p;
        if (!open_pipe(p)) {
            return false;
        }
        ends.read = p.read;
        ends.write = p.write;
        return true;
    }
    if (kind == Feed::socket) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return false;
        }
        ends.read = pair[0];
        ends.write = pair[1];
        return true;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "cubrix-fifo-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) {
        return false;
    }
    ends.fifo_dir = dir;
    const std::string path = dir + "/keys";
    if (mkfifo(path.c_str(), 0600) != 0) {
        return false;
    }
    ends.read = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ends.write = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return ends.read >= 0 && ends.write >= 0 && fcntl(ends.read, F_SETFL, O_RDONLY) == 0;
}

void close_feed(FeedEnds& ends)
{
    close_fd(ends.read);
    close_fd(ends.write);
    if (!ends.fifo_dir.empty()) {
        std::filesystem::remove_all(ends.fifo_dir);
    }
}

// The writer's end is done: a socket's is shut for writing.
void end_feed(Feed kind, FeedEnds& ends)
{
    if (kind == Feed::socket) {
        shutdown(ends.write, SHUT_WR);
    }
    close_fd(ends.write);
}

std::string feed_name(Feed kind)
{
    return kind == Feed::pipe ? "Pipe" : kind == Feed::named_pipe ? "NamedPipe" : "Socket";
}

class FeedTest : public ::testing::TestWithParam<Feed> {
protected:
    FeedEnds feed;
    Pipe output;
    pid_t child = -1;

    void SetUp() override
    {
        ASSERT_TRUE(open_feed(GetParam(), feed)) << "making the " << feed_name(GetParam());
        ASSERT_TRUE(open_pipe(output)) << "making the output pipe";
        ChildSetup setup{{CUBRIX_PATH}, environment_with({"LC_ALL=C"})};
        setup.input = feed.read;
        setup.output = output.write;
        child = spawn_child(setup);
        close_fd(output.write);
        ASSERT_GT(child, 0);
    }
    void TearDown() override
    {
        if (child > 0 && !wait_child(child, 0s)) {
            kill_child(child);
        }
        close_feed(feed);
        close_fd(output.read);
    }
    // Reads the output until the text has come.
    bool output_reaches(const std::string& text, std::string& seen)
    {
        while (seen.find(text) == std::string::npos) {
            if (!read_within(output.read, 5s, seen)) {
                return false;
            }
        }
        return true;
    }
    void expect_closed_with_zero()
    {
        const auto status = wait_child(child, 10s);
        ASSERT_TRUE(status) << "still running";
        child = -1;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    }
};

}  // namespace

// Everything past the last key taken stays in the input for the next
// reader, a calculation's keys read from a copy of it or not.
TEST_P(FeedTest, TheNextReaderGetsTheBytesAfterTheLastKeyTaken)
{
    ASSERT_TRUE(write_all(feed.write, "2\n7\n3\n6\n4\r\nREST\n"));
    end_feed(GetParam(), feed);
    std::string seen;
    EXPECT_TRUE(output_reaches(quit_prompt, seen)) << seen;
    ASSERT_NO_FATAL_FAILURE(expect_closed_with_zero());
    EXPECT_NE(seen.find("\n42\n"), std::string::npos) << seen;
    EXPECT_EQ(read_available(feed.read), "\nREST\n");
}

// A live input whose close came as CR LF with nothing after it yet: its LF
// is seen as the Enter's, and the close waits on for a key of its own,
// leaving it to the next reader.
TEST_P(FeedTest, ALiveInputsCrLfIsOneEnterBeforeTheClosesKey)
{
    ASSERT_TRUE(write_all(feed.write, "4\r\n"));
    std::string seen;
    ASSERT_TRUE(output_reaches(quit_prompt, seen)) << seen;
    ASSERT_TRUE(write_all(feed.write, "REST\n"));
    end_feed(GetParam(), feed);
    ASSERT_NO_FATAL_FAILURE(expect_closed_with_zero());
    EXPECT_EQ(read_available(feed.read), "REST\n");
}

INSTANTIATE_TEST_SUITE_P(Inputs, FeedTest, ::testing::Values(Feed::pipe, Feed::named_pipe, Feed::socket),
                         [](const auto& p) { return feed_name(p.param); });
