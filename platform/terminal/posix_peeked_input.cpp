#include "platform/terminal/posix_peeked_input.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#if defined(POLLRDHUP)
constexpr short writer_gone = POLLHUP | POLLRDHUP;
#else
constexpr short writer_gone = POLLHUP;
#endif

enum class Peeking : unsigned char { none, pipe, socket };

constexpr std::size_t copy_capacity = std::size_t{64} * 1024;

// The input's offsets count from the open. Everything belongs to the
// program's thread but input_fd, peeking, window_start and taken, which a
// signal handler reads: input_fd is set before the handlers are installed,
// the others are atomics.
struct PeekedInput {
    int input_fd = -1;
    std::atomic<Peeking> peeking{Peeking::none};
    // The program's own pipe that tee copies into; closed at exec.
    int copy_read = -1;
    int copy_write = -1;
    // The input's bytes from window_start to seen, copied; those before
    // given have been handed to the reader.
    unsigned char copy[copy_capacity] = {};
    std::atomic<std::int64_t> window_start{0};
    std::int64_t seen = 0;
    std::int64_t given = 0;
    // Taken from the input itself.
    std::atomic<std::int64_t> taken{0};
};

PeekedInput input;

static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<Peeking>::is_always_lock_free);

// Where the input's bytes from `at` on are read to be dropped: over their
// own copy, which they match, in one read; or, should the copy not hold
// them where it stands (a handler come in the middle of moving it, which
// the process does not outlive), a small buffer of its own.
unsigned char* drop_place(std::int64_t at, std::size_t& count)
{
    static unsigned char dropped[4096];
    const std::int64_t start = input.window_start.load();
    if (at >= start && at - start + static_cast<std::int64_t>(count) <= static_cast<std::int64_t>(copy_capacity)) {
        return input.copy + (at - start);
    }
    count = std::min(count, sizeof dropped);
    return dropped;
}

// Reads and drops the input's bytes up to end, all copied before and so
// there: no read blocks. Async-signal-safe.
void drop_to(std::int64_t end)
{
    std::int64_t at = input.taken.load();
    while (at < end) {
        auto count = static_cast<std::size_t>(end - at);
        unsigned char* place = drop_place(at, count);
        const ssize_t n = read(input.input_fd, place, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        at += n;
        input.taken.store(at);
    }
}

void take_to(std::int64_t end)
{
    if (end <= input.taken.load()) {
        return;
    }
    // A handler that came in the middle would take the same bytes again.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    const int saved_errno = errno;
    sigprocmask(SIG_BLOCK, &all, &before);
    drop_to(end);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
}

// Reads the count bytes tee put in the program's own pipe into the copy.
bool drain_copy(unsigned char* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = read(input.copy_read, into + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the input from the first byte not taken, as much as it holds:
// the bytes copied before come again, and are written over themselves.
// How many bytes it holds (0 when it holds none now), or -1 at the end,
// or -2 when the copy failed.
ssize_t copy_from_input(std::size_t room)
{
    if (input.peeking == Peeking::socket) {
        const ssize_t n = recv(input.input_fd, input.copy, room, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -2;
        }
        return n == 0 ? -1 : n;
    }
#if defined(__linux__)
    const ssize_t n = tee(input.input_fd, input.copy_write, room, SPLICE_F_NONBLOCK);
    if (n < 0) {
        return errno == EAGAIN || errno == EINTR ? 0 : -2;
    }
    if (n == 0) {
        return -1;
    }
    return drain_copy(input.copy, static_cast<std::size_t>(n)) ? n : -2;
#else
    return -2;
#endif
}

}  // namespace

void peeked_input_stop()
{
    take_to(input.given);
    input.peeking = Peeking::none;
    if (input.copy_read >= 0) {
        close(input.copy_read);
        close(input.copy_write);
        input.copy_read = input.copy_write = -1;
    }
}

namespace {

// Copies what the input holds past the bytes seen. The new bytes' count,
// 0 when none came, -1 at the end, peeked_unused once peeking has stopped.
int copy_more()
{
    const std::int64_t taken = input.taken.load();
    const std::int64_t held = input.seen - taken;
    if (input.window_start < taken) {
        std::memmove(input.copy, input.copy + (taken - input.window_start.load()), static_cast<std::size_t>(held));
        input.window_start.store(taken);
    }
    if (held == static_cast<std::int64_t>(copy_capacity)) {
        return 0;
    }
    const ssize_t n = copy_from_input(copy_capacity);
    if (n == -2) {
        peeked_input_stop();
        return peeked_unused;
    }
    if (n < 0) {
        return input.given < input.seen ? 0 : -1;
    }
    const std::int64_t fresh = taken + n - input.seen;
    if (fresh <= 0) {
        return 0;
    }
    input.seen = taken + n;
    return static_cast<int>(fresh);
}

}  // namespace

bool peeked_input_open(int fd)
{
    input.input_fd = fd;
    input.peeking = Peeking::none;
    input.seen = input.given = 0;
    input.window_start.store(0);
    input.taken.store(0);
#if !defined(__linux__)
    return false;
#endif
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    if (S_ISSOCK(info.st_mode)) {
        // A datagram or a packet would lose the rest of its bounds to a
        // read of part of it.
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
            return false;
        }
        input.peeking = Peeking::socket;
        return true;
    }
#if defined(__linux__)
    int ends[2];
    if (S_ISFIFO(info.st_mode) && pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        input.copy_read = ends[0];
        input.copy_write = ends[1];
        input.peeking = Peeking::pipe;
        return true;
    }
#endif
    return false;
}

int peeked_input_available()
{
    if (input.peeking == Peeking::none) {
        return peeked_unused;
    }
    if (input.given < input.seen) {
        return static_cast<int>(input.seen - input.given);
    }
    const int fresh = copy_more();
    return fresh == -1 ? 0 : fresh;
}

int peeked_input_peek()
{
    if (input.peeking == Peeking::none) {
        return -1;
    }
    if (input.given == input.seen && copy_more() <= 0) {
        return -1;
    }
    return input.given < input.seen ? input.copy[input.given - input.window_start] : -1;
}

int peeked_input_ready()
{
    if (input.peeking == Peeking::none) {
        return peeked_unused;
    }
    if (input.given < input.seen) {
        return 1;
    }
    const int fresh = copy_more();
    if (fresh == peeked_unused) {
        return fresh;
    }
    if (fresh != 0) {
        return 1;
    }
    // The wait must see only bytes not copied yet.
    take_to(input.given);
    return peeked_nothing_yet;
}

int peeked_input_read(unsigned char* bytes, int count)
{
    const int ready = peeked_input_ready();
    if (ready != 1) {
        return ready;
    }
    if (input.given == input.seen) {
        return 0;  // the end
    }
    const auto n = static_cast<int>(std::min<std::int64_t>(count, input.seen - input.given));
    std::memcpy(bytes, input.copy + (input.given - input.window_start), static_cast<std::size_t>(n));
    input.given += n;
    return n;
}

void peeked_input_taken_by_read(int count)
{
    // Nothing copied is held: the window starts after these bytes.
    input.seen = input.given = input.given + count;
    input.window_start.store(input.given);
    input.taken.store(input.given);
}

void peeked_input_take(std::int64_t end)
{
    // Once reads take what they give, nothing is left to take.
    if (input.peeking != Peeking::none) {
        take_to(end);
    }
}

bool peeked_input_ends_after(int count)
{
    if (input.peeking == Peeking::none) {
        return false;
    }
    pollfd p{input.input_fd, static_cast<short>(POLLIN | writer_gone), 0};
    if (poll(&p, 1, 0) != 1 || (p.revents & writer_gone) == 0) {
        return false;
    }
    int held = 0;
    return ioctl(input.input_fd, FIONREAD, &held) == 0 && held - (input.given - input.taken.load()) == count;
}
