#include "platform/terminal/terminal_mode.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios saved_settings;
termios raw_settings;
int keyboard = -1;
volatile std::sig_atomic_t raw_applied = 0;
// Set once the run ends: nothing puts raw mode back after that.
volatile std::sig_atomic_t given_back = 0;
volatile std::sig_atomic_t in_foreground = 1;

int restore_output = -1;
char restore_bytes[64];
volatile std::sig_atomic_t restore_length = 0;

// Nothing would stop the group for touching the terminal from the
// background: the kernel lets the call through instead.
bool sigttou_held_off()
{
    struct sigaction current {};
    sigset_t blocked;
    sigemptyset(&blocked);
    return (sigaction(SIGTTOU, nullptr, &current) == 0 && current.sa_handler != SIG_DFL) ||
           (sigprocmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGTTOU) == 1);
}

bool apply(const termios& settings)
{
    // TCSANOW: nothing typed is thrown away by the change itself.
    while (tcsetattr(keyboard, TCSANOW, &settings) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// From a signal handler nothing waits: the bytes go only if the terminal
// takes them now, which it does for a few once poll says so.
void write_all(int fd, const char* bytes, std::size_t count, bool from_signal)
{
    pollfd ready{fd, POLLOUT, 0};
    if (from_signal && (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)) {
        return;
    }
    while (count > 0) {
        ssize_t done = write(fd, bytes, count);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

}  // namespace

bool terminal_mode_wait_for_foreground(int keyboard_fd)
{
    for (;;) {
        in_foreground = terminal_mode_owns(keyboard_fd);
        if (in_foreground) {
            return true;
        }
        if (sigttou_held_off()) {
            return false;
        }
        // From the background the kernel stops the group with SIGTTOU before
        // it lets a drain through; once continued the call goes on, or a
        // handler ends it early. A drain changes nothing, however late it
        // goes through: settings read before the stop and set after it
        // would undo what the shell set meanwhile. An orphaned group is
        // never stopped; it gets EIO.
        const bool through = tcdrain(keyboard_fd) == 0;
        if (!through && errno != EINTR) {
            return false;
        }
        // Let through while still in the background: nothing stops it.
        if (through && !terminal_mode_owns(keyboard_fd)) {
            return false;
        }
    }
}

bool terminal_mode_in_foreground()
{
    return in_foreground != 0;
}

// The terminal's settings are this process's to change while its group is
// the foreground group, and always on a terminal that is not the
// controlling one, where no job control applies.
bool terminal_mode_owns(int fd)
{
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
}

bool terminal_mode_enter(int keyboard_fd)
{
    if (tcgetattr(keyboard_fd, &saved_settings) != 0) {
        return false;
    }
    keyboard = keyboard_fd;
    raw_settings = saved_settings;
    // Every key as it is typed: no echo, no line editing, and Ctrl-C,
    // Ctrl-Z, Ctrl-S, Ctrl-Q and Ctrl-V reach the program as their codes.
    // The output side keeps OPOST and ONLCR as they were.
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_settings.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    if (apply(raw_settings)) {
        raw_applied = 1;
    }
    return true;
}

int terminal_mode_erase_byte()
{
    if (keyboard < 0) {
        return -1;
    }
    cc_t erase = saved_settings.c_cc[VERASE];
    return erase == _POSIX_VDISABLE ? -1 : static_cast<int>(erase);
}

void terminal_mode_add_restore_bytes(int output_fd, const char* bytes)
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

namespace {

void restore(bool from_signal)
{
    int saved_errno = errno;
    // SIGTTOU must not stop a process on its way out here (what it may
    // touch is asked first); and a stop or a continue must not put raw mode
    // back between the change and its note.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    sigaddset(&held, SIGTTOU);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &before);
    // A shell that took the terminal back when the job stopped has its own
    // settings and its own screen there now.
    if (restore_output >= 0 && terminal_mode_owns(restore_output)) {
        write_all(restore_output, restore_bytes, static_cast<std::size_t>(restore_length), from_signal);
    }
    if (raw_applied && terminal_mode_owns(keyboard) && apply(saved_settings)) {
        raw_applied = 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
}

}  // namespace

void terminal_mode_restore()
{
    restore(true);
}

void terminal_mode_give_back()
{
    given_back = 1;
    restore(false);
}

void terminal_mode_give_back_from_signal()
{
    given_back = 1;
    restore(true);
}

void terminal_mode_reapply()
{
    int saved_errno = errno;
    if (keyboard >= 0) {
        in_foreground = terminal_mode_owns(keyboard);
        if (in_foreground && !given_back && apply(raw_settings)) {
            raw_applied = 1;
        }
    }
    errno = saved_errno;
}
