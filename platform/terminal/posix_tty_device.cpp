/*
 * Asks the kernel and the environment about the terminal afresh at each call, keeping no state,
 * and sleeps towards a fixed monotonic deadline.
 */
#include "platform/terminal/posix_tty_device.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>

#if defined(__linux__)
#include <linux/kd.h>
#endif

void tty_device_size(int fd, int& columns, int& rows)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    } else {
        // screen_resize replaces a zero with its default size.
        columns = rows = 0;
    }
}

bool tty_device_is_linux_console(int fd)
{
#if defined(KDGKBTYPE)
    char type = 0;
    return ioctl(fd, KDGKBTYPE, &type) == 0;
#else
    static_cast<void>(fd);
    return false;
#endif
}

bool tty_device_is_dumb()
{
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

void tty_device_sleep_ms(int milliseconds)
{
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    wake.tv_sec += milliseconds / 1000;
    wake.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // 1500 ms from 0.7 s past a second makes 1200000000 ns, carried to 200000000; clock_nanosleep
    // rejects 1000000000 or more.
    if (wake.tv_nsec >= 1000000000L) {
        wake.tv_nsec -= 1000000000L;
        ++wake.tv_sec;
    }
    // The absolute deadline keeps retries from lengthening the wait; the error is returned, not
    // put in errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}
