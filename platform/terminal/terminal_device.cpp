#include "platform/terminal/terminal_device.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/cursor_report.h"

#if defined(__linux__)
#include <linux/kd.h>
#endif

namespace {

std::int64_t now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool write_all(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t done = write(fd, bytes, count);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

// Reads the answer a byte at a time, so that nothing after it is taken.
bool read_cursor_report(int fd, int timeout_ms, int& row, int& column)
{
    const std::int64_t deadline = now_ms() + timeout_ms;
    unsigned char bytes[32];
    std::size_t count = 0;
    while (count < sizeof bytes) {
        const std::int64_t left = deadline - now_ms();
        if (left <= 0) {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        const ssize_t got = read(fd, bytes + count, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        ++count;
        if (bytes[count - 1] != 'R') {
            continue;
        }
        const CursorReport report = find_cursor_report(bytes, count);
        if (report.found) {
            row = report.row;
            column = report.column;
            return true;
        }
    }
    return false;
}

// Holds every signal but the faults, which cannot wait, while the terminal
// is raw for the question: the signal guard gives back only a terminal the
// keys come from, so an ending signal now would leave this one raw.
void hold_signals(sigset_t& before)
{
    sigset_t held;
    sigfillset(&held);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
        sigdelset(&held, fault);
    }
    pthread_sigmask(SIG_BLOCK, &held, &before);
}

}  // namespace

void terminal_device_size(int fd, int& columns, int& rows)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        columns = rows = 0;
    }
}

bool terminal_device_is_linux_console(int fd)
{
#if defined(KDGKBTYPE)
    char type = 0;
    return ioctl(fd, KDGKBTYPE, &type) == 0;
#else
    static_cast<void>(fd);
    return false;
#endif
}

bool terminal_device_is_dumb()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

int terminal_device_open_controlling(int screen_fd)
{
    // The session's controlling terminal is the only one whose session id
    // is this process's.
    const pid_t session = getsid(0);
    if (session < 0 || tcgetsid(screen_fd) != session) {
        return -1;
    }
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fd > 2) {
        return fd;
    }
    // A standard descriptor that was closed must not become the terminal.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool terminal_device_in_foreground(int fd)
{
    return tcgetpgrp(fd) == getpgrp();
}

CursorAsk terminal_device_ask_cursor(int fd, int timeout_ms, int& row, int& column)
{
    termios saved{};
    if (!terminal_device_in_foreground(fd) || tcgetattr(fd, &saved) != 0) {
        return CursorAsk::not_asked;
    }
    sigset_t before;
    hold_signals(before);
    CursorAsk asked = CursorAsk::not_asked;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: nothing typed is thrown away by the change; raw, the count
    // of typed bytes takes in a line not ended yet.
    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
        int typed = 0;
        if (ioctl(fd, FIONREAD, &typed) == 0 && typed == 0 &&
            write_all(fd, cursor_position_query, sizeof cursor_position_query - 1)) {
            asked = read_cursor_report(fd, timeout_ms, row, column) ? CursorAsk::answered : CursorAsk::unanswered;
        }
        tcsetattr(fd, TCSANOW, &saved);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return asked;
}

void terminal_device_sleep_ms(int milliseconds)
{
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    wake.tv_sec += milliseconds / 1000;
    wake.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (wake.tv_nsec >= 1000000000L) {
        wake.tv_nsec -= 1000000000L;
        ++wake.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}
