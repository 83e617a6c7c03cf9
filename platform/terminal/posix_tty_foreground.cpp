#include "platform/terminal/posix_tty_foreground.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t in_foreground = 1;

// Nothing would stop the group for touching the terminal from the
// background: the kernel lets the call through instead. The program's own
// handler stops it as the default action does.
bool sigttou_held_off()
{
    struct sigaction current {};
    sigset_t blocked;
    sigemptyset(&blocked);
    return (sigaction(SIGTTOU, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) ||
           (sigprocmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGTTOU) == 1);
}

}  // namespace

bool tty_foreground_wait(int keyboard_fd)
{
    for (;;) {
        if (tty_foreground_note(keyboard_fd)) {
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
        if (through && !tty_foreground_owns(keyboard_fd)) {
            return false;
        }
    }
}

bool tty_foreground_noted()
{
    return in_foreground != 0;
}

bool tty_foreground_note(int fd)
{
    in_foreground = tty_foreground_owns(fd);
    return in_foreground != 0;
}

// The terminal's settings are this process's to change while its group is
// the foreground group, and always on a terminal that is not the
// controlling one, where no job control applies.
bool tty_foreground_owns(int fd)
{
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
}
