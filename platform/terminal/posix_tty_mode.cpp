#include "platform/terminal/posix_tty_mode.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/posix_restore_bytes.h"
#include "platform/terminal/posix_tty_foreground.h"

namespace {

termios saved_settings;
termios raw_settings;
int keyboard = -1;
volatile std::sig_atomic_t raw_applied = 0;
// Set once the run ends: nothing puts raw mode back after that.
volatile std::sig_atomic_t given_back = 0;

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

}  // namespace

bool tty_mode_enter(int keyboard_fd)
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

int tty_mode_erase_byte()
{
    if (keyboard < 0) {
        return -1;
    }
    cc_t erase = saved_settings.c_cc[VERASE];
    return erase == _POSIX_VDISABLE ? -1 : static_cast<int>(erase);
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
    sigaddset(&held, SIGTTIN);
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &before);
    // A shell that took the terminal back when the job stopped has its own
    // settings and its own screen there now.
    restore_bytes_write(from_signal);
    if (raw_applied && tty_foreground_owns(keyboard) && apply(saved_settings)) {
        raw_applied = 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
}

}  // namespace

void tty_mode_restore()
{
    restore(true);
}

void tty_mode_give_back()
{
    given_back = 1;
    restore(false);
}

void tty_mode_give_back_from_signal()
{
    given_back = 1;
    restore(true);
}

void tty_mode_reapply()
{
    int saved_errno = errno;
    if (keyboard >= 0) {
        if (tty_foreground_note(keyboard) && !given_back && apply(raw_settings)) {
            raw_applied = 1;
        }
    }
    errno = saved_errno;
}
