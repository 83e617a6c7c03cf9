#include "platform/terminal/posix_signal_guard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <unistd.h>

#include "platform/terminal/posix_key_input.h"
#include "platform/terminal/posix_output.h"
#include "platform/terminal/posix_tty_mode.h"

namespace {

volatile std::sig_atomic_t resized = 0;
sigset_t mask_before_hold;
bool holding = false;
volatile std::sig_atomic_t resumed = 0;

// The signals whose default action does not end the process: those that
// stop it, continue it or are ignored, and SIGKILL, which no handler can
// take. Every other number ends it, the real-time ones too.
constexpr int non_ending_signals[] = {
    SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGCONT, SIGURG, SIGWINCH,
#if defined(SIGINFO)
    SIGINFO,
#endif
};
// Raised by the faulting instruction itself, or by abort().
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Those that stop the process and can be caught.
constexpr int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

template <std::size_t n> bool listed(const int (&list)[n], int signal_number)
{
    return std::find(std::begin(list), std::end(list), signal_number) != std::end(list);
}

bool ends_by_default(int signal_number)
{
    return !listed(non_ending_signals, signal_number);
}

bool is_fault(int signal_number)
{
    return listed(fault_signals, signal_number);
}

// The ending signals other than the faults. Derived from the numbers, not
// listed, so that the platform's own signals are all in. sigaddset refuses
// the numbers the C library keeps for itself, and so leaves them out.
const sigset_t& ending_set()
{
    static const sigset_t set = [] {
        sigset_t all;
        sigemptyset(&all);
        for (int s = 1; s < NSIG; ++s) {
            if (ends_by_default(s) && !is_fault(s)) {
                sigaddset(&all, s);
            }
        }
        return all;
    }();
    return set;
}

// Nothing here waits for the output: a reader that has stopped, a full
// pipe or a stalled terminal takes what it can at once, and the process
// dies of the signal all the same.
void give_back(bool flush)
{
    key_reader_give_back();
    tty_mode_give_back_from_signal();
    if (flush) {
        output_flush_from_signal();
    }
}

[[noreturn]] void die_of(int signal_number)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);
}

void on_ending(int signal_number)
{
    // A broken pipe has nowhere to write to.
    give_back(signal_number != SIGPIPE);
    die_of(signal_number);
}

void on_fault(int signal_number)
{
    // The buffer may be what broke; only the terminal is given back.
    give_back(false);
    die_of(signal_number);
}

// Stopped by the signal itself at its default action, so that the shell
// reports the stop as it came (Ctrl-Z's, or a touch of the terminal from
// the background), and an orphaned group, which nobody could continue, is
// not stopped at all. Returns once continued.
void stop_by(int signal_number)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    struct sigaction ours {};
    sigaction(signal_number, &plain, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &only, &before);
    raise(signal_number);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal_number, &ours, nullptr);
}

// A stop from outside gives the terminal back first; one the kernel sends
// for a touch of the terminal from the background finds the terminal the
// shell's, and restore leaves it alone.
void on_stop(int signal_number)
{
    int saved_errno = errno;
    tty_mode_restore();
    stop_by(signal_number);
    tty_mode_reapply();
    resumed = 1;
    errno = saved_errno;
}

void on_continue(int)
{
    tty_mode_reapply();
    resumed = 1;
}

void on_resize(int)
{
    resized = 1;
}

bool ignored_at_start(int signal_number)
{
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// No SA_RESTART: a blocking read returns, so that a resize or a resume is
// seen while the program waits for a key.
void install(int signal_number, void (*handler)(int), bool keep_ignored)
{
    // A signal held back by signal_guard_hold cannot come between the two
    // calls, so one call both sets the handler and tells what was there;
    // the rare signal ignored at start gets its SIG_IGN back.
    const bool held = holding && sigismember(&ending_set(), signal_number) == 1;
    if (keep_ignored && !held && ignored_at_start(signal_number)) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    // No other ending signal may cut into the handler, nor a broken pipe
    // while it writes the output out; and no stop, neither one from outside
    // nor a touch of the terminal from the background, may stop the process
    // inside a handler, with the ending signals held off or the terminal
    // half given back.
    action.sa_mask = ending_set();
    for (int s : stop_signals) {
        sigaddset(&action.sa_mask, s);
    }
    // The C library and valgrind refuse the numbers they keep for
    // themselves; those stay as they are.
    struct sigaction before {};
    if (sigaction(signal_number, &action, &before) == 0 && keep_ignored && held && before.sa_handler == SIG_IGN) {
        sigaction(signal_number, &before, nullptr);
    }
}

}  // namespace

void signal_guard_hold()
{
    holding = sigprocmask(SIG_BLOCK, &ending_set(), &mask_before_hold) == 0;
}

void signal_guard_install(bool keyboard, bool screen)
{
    for (int s = 1; s < NSIG; ++s) {
        if (!ends_by_default(s)) {
            continue;
        }
        if (!is_fault(s)) {
            install(s, on_ending, true);
        } else if (keyboard || screen) {
            install(s, on_fault, true);
        }
    }
    if (keyboard) {
        for (int s : stop_signals) {
            install(s, on_stop, true);
        }
    }
    // Continued, the terminal is asked again where the cursor stands.
    if (keyboard) {
        install(SIGCONT, on_continue, false);
    }
    if (screen) {
        install(SIGWINCH, on_resize, false);
    }
    if (holding) {
        holding = false;
        sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
    }
}

bool signal_guard_take_resize()
{
    if (!resized) {
        return false;
    }
    resized = 0;
    return true;
}

bool signal_guard_take_resume()
{
    if (!resumed) {
        return false;
    }
    resumed = 0;
    return true;
}
