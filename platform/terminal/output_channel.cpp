/*
 * Gathers output in one string and writes it to the descriptor, retrying until everything is out
 * or a write fails for good. Callers append between hold and release; release flushes by itself
 * once 64 KiB wait. The changing flag makes a signal handler skip a buffer in mid-change, and the
 * fences stop the compiler from moving buffer accesses across it.
 */
#include "platform/terminal/output_channel.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

// A script's transcript waits for the program to block; beyond this much it
// is written out anyway.
constexpr std::size_t flush_threshold = std::size_t{64} * 1024;

int output_fd = 1;
void (*lost)() = nullptr;
void (*before_write)() = nullptr;
std::string waiting;
volatile std::sig_atomic_t changing = 0;

// False when the output is gone: a closed pipe whose SIGPIPE is ignored,
// a full disk, a hung-up terminal.
bool write_out(const char* bytes, std::size_t count)
{
    while (count > 0) {
        ssize_t done = write(output_fd, bytes, count);
        if (done > 0) {
            // A write may take only part of the bytes; the loop goes on with the rest.
            bytes += done;
            count -= static_cast<std::size_t>(done);
            continue;
        }
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{output_fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
                continue;
            }
        }
        return false;
    }
    return true;
}

}  // namespace

void output_open(int fd, void (*on_lost)())
{
    output_fd = fd;
    lost = on_lost;
    waiting.reserve(4096);
}

void output_before_write(void (*hook)())
{
    before_write = hook;
}

std::string& output_hold()
{
    changing = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return waiting;
}

void output_release()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    changing = 0;
    if (waiting.size() >= flush_threshold) {
        output_flush();
    }
}

void output_flush()
{
    if (waiting.empty()) {
        return;
    }
    // Runs before changing is set, so a signal during a blocking hook can still flush the buffer.
    if (before_write != nullptr) {
        before_write();
    }
    changing = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const bool written = write_out(waiting.data(), waiting.size());
    // Emptied even after a failure, so lost finds nothing left to write again.
    waiting.clear();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    changing = 0;
    if (!written && lost != nullptr) {
        lost();
    }
}

void output_flush_from_signal()
{
    if (changing || waiting.empty()) {
        return;
    }
    // The interrupted code may be about to read errno, which write can overwrite.
    int saved_errno = errno;
    changing = 1;
    write_out(waiting.data(), waiting.size());
    waiting.clear();
    errno = saved_errno;
}
