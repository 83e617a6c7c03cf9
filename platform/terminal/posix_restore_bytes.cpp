#include "platform/terminal/posix_restore_bytes.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "platform/terminal/posix_tty_foreground.h"
#include "platform/terminal/posix_write_whole.h"

namespace {

int restore_output = -1;
char restore_bytes[64];
volatile std::sig_atomic_t restore_length = 0;

// From a signal handler nothing waits: the bytes go only if the terminal
// takes them now, which it does for a few once poll says so.
void write_all(int fd, const char* bytes, std::size_t count, bool from_signal)
{
    pollfd ready{fd, POLLOUT, 0};
    if (from_signal && (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)) {
        return;
    }
    write_whole(bytes, count, [fd](const char* part, std::size_t left) { return write(fd, part, left); });
}

}  // namespace

void restore_bytes_add(int output_fd, const char* bytes)
{
    std::size_t length = static_cast<std::size_t>(restore_length);
    std::size_t more = std::strlen(bytes);
    if (more == 0 || length + more > sizeof restore_bytes) {
        return;
    }
    restore_output = output_fd;
    std::copy_n(bytes, more, restore_bytes + length);
    restore_length = static_cast<std::sig_atomic_t>(length + more);
}

void restore_bytes_write(bool from_signal)
{
    // A shell that took the terminal back when the job stopped has its own
    // screen there now.
    if (restore_output >= 0 && tty_foreground_owns(restore_output)) {
        write_all(restore_output, restore_bytes, static_cast<std::size_t>(restore_length), from_signal);
    }
}
