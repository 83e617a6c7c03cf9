#include "platform/terminal/posix_key_input.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal/cursor_report.h"
#include "platform/terminal/posix_peeked_input.h"

namespace {

// fd and file_start are set by key_input_open before the signal guard
// installs its handlers and never change after: the give-back reads them
// from a handler.
int input_fd = 0;
off_t file_start = 0;
// Opened peeked at: the key reader asks for blocks, which the descriptor
// itself, once no longer peeked at, gives a byte at a time.
bool opened_peeked = false;

int input_available()
{
    const int peeked = peeked_input_available();
    if (peeked != peeked_unused) {
        return peeked;
    }
    int count = 0;
    return ioctl(input_fd, FIONREAD, &count) == 0 ? count : -1;
}

SourceWait input_wait(int timeout_ms)
{
    if (peeked_input_ready() == 1) {
        return SourceWait::ready;
    }
    pollfd p{input_fd, POLLIN, 0};
    const int n = poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) {
        return SourceWait::interrupted;
    }
    // A wait that fails cannot be waited out: the read reports it.
    return n != 0 ? SourceWait::ready : SourceWait::timed_out;
}

int read_input(unsigned char* bytes, int count)
{
    for (;;) {
        const ssize_t n = read(input_fd, bytes, static_cast<std::size_t>(count));
        if (n > 0) {
            return static_cast<int>(n);
        }
        if (n < 0 && errno == EINTR) {
            return source_interrupted;
        }
        // A descriptor left non-blocking waits as a blocking one would.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{input_fd, POLLIN, 0};
            if (poll(&p, 1, -1) >= 0) {
                continue;
            }
            if (errno == EINTR) {
                return source_interrupted;
            }
        }
        // 0, EIO (a hung-up terminal) and every other failure: no key can
        // come any more.
        return 0;
    }
}

int input_read(unsigned char* bytes, int count)
{
    const int peeked = peeked_input_read(bytes, count);
    if (peeked != peeked_unused && peeked != peeked_nothing_yet) {
        return peeked;
    }
    // With every byte copied given, the next is waited for and taken as a
    // read a byte at a time takes it.
    const int n = read_input(bytes, peeked == peeked_nothing_yet || opened_peeked ? 1 : count);
    if (peeked == peeked_nothing_yet && n > 0) {
        peeked_input_taken_by_read(n);
    }
    return n;
}

// From the file's start, so that a signal between a read and its count
// loses nothing.
void input_set_offset(std::int64_t offset)
{
    lseek(input_fd, file_start + static_cast<off_t>(offset), SEEK_SET);
}

std::int64_t now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A terminal or a pipe cannot be looked into without reading it.
BytesFound find_report(const unsigned char* bytes, std::size_t count, void* context)
{
    if (bytes[count - 1] != 'R') {
        return {0, 0};
    }
    auto& report = *static_cast<CursorReport*>(context);
    report = find_cursor_report(bytes, count);
    return report.found ? BytesFound{report.start, report.length} : BytesFound{0, 0};
}

}  // namespace

void key_input_open(int fd, KeySource source, int erase_byte)
{
    input_fd = fd;
    struct stat info {};
    bool regular_file = source == KeySource::script && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular_file) {
        file_start = lseek(fd, 0, SEEK_CUR);
        regular_file = file_start >= 0;
    }
    // A pipe or a socket is read from a copy where it can be peeked at.
    const bool peeked = source == KeySource::script && !regular_file && peeked_input_open(fd);
    opened_peeked = peeked;
    key_reader_open({input_available, peeked ? peeked_input_peek : nullptr, input_wait, input_read, input_set_offset,
                     now_ms, regular_file, peeked ? peeked_input_take : nullptr,
                     peeked ? peeked_input_ends_after : nullptr},
                    source, erase_byte);
}

bool key_input_take_cursor_report(int timeout_ms, int& row, int& column)
{
    peeked_input_stop();
    CursorReport report{};
    if (!key_reader_pick(timeout_ms, find_report, &report)) {
        // The answer may still come, and is then dropped whole instead of
        // typed.
        key_reader_expect_late_report();
        return false;
    }
    row = report.row;
    column = report.column;
    return true;
}
