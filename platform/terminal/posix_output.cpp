#include "platform/terminal/posix_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/screen_text/flush_rule.h"
#include "platform/terminal/posix_tty_foreground.h"
#include "platform/terminal/posix_write_whole.h"

namespace {

// A script's transcript waits for the program to block, up to a block.
constexpr std::size_t flush_threshold = flush_rule_block_bytes;

// What the output is decides the pieces it is written in, and how a signal
// handler writes to it without waiting.
enum class Sink : unsigned char { regular_file, socket, pipe, device, other_device };

// What one write takes without blocking once poll has said the output can
// be written: a pipe PIPE_BUF bytes; a terminal a little less than its room,
// which comes in blocks of 256 bytes, with line ends that may take two.
constexpr std::size_t pipe_chunk = PIPE_BUF;
constexpr std::size_t device_chunk = 128;

int output_fd = 1;
Sink sink = Sink::device;
void (*lost)() = nullptr;
void (*before_write)() = nullptr;

// What the program is adding; a signal handler never reads it.
std::string adding;

// The waiting bytes, as a signal handler may read them at any moment:
// [0, whole) are released, [0, sent) written out. A bigger store replaces
// the old one whole, and is published before the old one is freed.
std::unique_ptr<char[]> store;
std::size_t store_capacity = 0;
std::atomic<const char*> store_bytes{nullptr};
std::atomic<std::size_t> whole{0};
std::atomic<std::size_t> sent{0};
// A write from `sent` on is under way: a handler cannot tell how much of it
// went out.
std::atomic<bool> writing{false};
static_assert(std::atomic<std::size_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free);

Sink sink_of(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return Sink::device;
    }
    if (S_ISREG(info.st_mode)) {
        return Sink::regular_file;
    }
    if (S_ISSOCK(info.st_mode)) {
        return Sink::socket;
    }
    if (S_ISFIFO(info.st_mode)) {
        return Sink::pipe;
    }
    // A device that is not a terminal (/dev/null) has no room to respect.
    return S_ISCHR(info.st_mode) && isatty(fd) == 0 ? Sink::other_device : Sink::device;
}

void make_room(std::size_t needed)
{
    if (needed <= store_capacity) {
        return;
    }
    const std::size_t capacity = std::max({needed, 2 * store_capacity, flush_threshold + 4096});
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (store != nullptr) {
        std::memcpy(bigger.get(), store.get(), whole.load());
    }
    store_bytes.store(bigger.get());
    store.swap(bigger);
    store_capacity = capacity;
}

// How much of the count bytes one write is given. Where the output may stop
// taking (a pipe, a terminal), a piece it takes whole once it can be
// written, cut behind a row: a reader that stops, and an ending signal
// then, leave whole rows with their line ends. A file or a socket takes
// everything.
std::size_t piece_length(const char* bytes, std::size_t count)
{
    if (sink == Sink::regular_file || sink == Sink::socket || sink == Sink::other_device) {
        return count;
    }
    const std::size_t chunk = std::min(count, sink == Sink::pipe ? pipe_chunk : device_chunk);
    if (chunk == count) {
        return chunk;
    }
    std::size_t row_end = chunk;
    while (row_end > 0 && bytes[row_end - 1] != '\n') {
        --row_end;
    }
    return row_end > 0 ? row_end : chunk;
}

// One write from `sent` on, counted so that a signal handler knows what
// went out. A regular file's write does not wait, so it runs with the
// signals held off; any other is marked as under way.
ssize_t write_counted(std::size_t count)
{
    const char* from = store.get() + sent.load();
    if (sink == Sink::regular_file) {
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before);
        const ssize_t done = write(output_fd, from, count);
        const int error = errno;
        if (done > 0) {
            sent += static_cast<std::size_t>(done);
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = error;
        return done;
    }
    writing = true;
    const ssize_t done = write(output_fd, from, count);
    if (done > 0) {
        sent += static_cast<std::size_t>(done);
    }
    writing = false;
    return done;
}

// One piece of the bytes from `sent` on, waiting as long as it takes for
// the output to take it.
ssize_t write_piece(const char* bytes, std::size_t count)
{
    pollfd ready{output_fd, POLLOUT, 0};
    for (;;) {
        // A pipe's piece goes in whole or not at all; a terminal's only once
        // it has room.
        if (sink == Sink::device && poll(&ready, 1, -1) < 0) {
            return -1;
        }
        const ssize_t done = write_counted(piece_length(bytes, count));
        if (done >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return done;
        }
        // An output that does not block is full: wait for room.
        if (poll(&ready, 1, -1) < 0) {
            return -1;
        }
    }
}

// False when the output is gone: a closed pipe whose SIGPIPE is ignored,
// a full disk, a hung-up terminal.
bool write_out()
{
    const std::size_t left = whole - sent;
    return write_whole(store.get() + sent, left, write_piece) == left;
}

// One write that does not wait, of at most count bytes; 0 when the output
// takes nothing now. Async-signal-safe.
ssize_t write_without_waiting(const char* bytes, std::size_t count)
{
    if (sink == Sink::regular_file) {
        return write(output_fd, bytes, count);
    }
    if (sink == Sink::socket) {
        return send(output_fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    pollfd ready{output_fd, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
        return 0;
    }
    return write(output_fd, bytes, piece_length(bytes, count));
}

}  // namespace

void output_open(int fd, void (*on_lost)())
{
    output_fd = fd;
    sink = sink_of(fd);
    lost = on_lost;
    adding.reserve(4096);
    make_room(flush_threshold);
}

void output_before_write(void (*hook)())
{
    before_write = hook;
}

std::string& output_hold()
{
    return adding;
}

void output_release()
{
    if (!adding.empty()) {
        const std::size_t end = whole;
        make_room(end + adding.size());
        std::memcpy(store.get() + end, adding.data(), adding.size());
        whole = end + adding.size();
        adding.clear();
    }
    if (flush_rule_full(whole)) {
        output_flush();
    }
}

void output_flush()
{
    if (whole == 0) {
        return;
    }
    if (before_write != nullptr) {
        before_write();
    }
    const bool written = write_out();
    // In this order, so that a handler between the two finds nothing to write.
    whole = 0;
    sent = 0;
    if (!written && lost != nullptr) {
        lost();
    }
}

void output_flush_from_signal()
{
    // A job in the background writes nothing on its terminal.
    if (writing || !tty_foreground_owns(output_fd)) {
        return;
    }
    const int saved_errno = errno;
    const char* bytes = store_bytes.load();
    const std::size_t from = sent;
    const std::size_t to = whole;
    sent = from + write_whole(bytes + from, to - from, write_without_waiting);
    errno = saved_errno;
}
