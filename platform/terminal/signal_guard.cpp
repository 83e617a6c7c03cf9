#include "platform/terminal/signal_guard.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "platform/terminal/key_input.h"
#include "platform/terminal/output_channel.h"
#include "platform/terminal/terminal_mode.h"

namespace {

volatile std::sig_atomic_t resized = 0;
sigset_t mask_before_hold;
bool holding = false;
volatile std::sig_atomic_t resumed = 0;

constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGXFSZ};
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The terminal first: writing out what waits may block on a full pipe.
void give_back(bool flush) {
    key_input_give_back();
    terminal_mode_give_back();
    if (flush) output_flush_from_signal();
}

[[noreturn]] void die_of(int signal_number) {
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

void on_ending(int signal_number) {
    // A broken pipe has nowhere to write to.
    give_back(signal_number != SIGPIPE);
    die_of(signal_number);
}

void on_fault(int signal_number) {
    // The buffer may be what broke; only the terminal is given back.
    give_back(false);
    die_of(signal_number);
}

void on_stop(int) {
    int saved_errno = errno;
    terminal_mode_restore();
    raise(SIGSTOP);
    // Continued.
    terminal_mode_reapply();
    resumed = 1;
    errno = saved_errno;
}

void on_continue(int) {
    terminal_mode_reapply();
    resumed = 1;
}

void on_resize(int) { resized = 1; }

bool ignored_at_start(int signal_number) {
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// No SA_RESTART: a blocking read returns, so that a resize or a resume is
// seen while the program waits for a key.
void install(int signal_number, void (*handler)(int), bool keep_ignored) {
    if (keep_ignored && ignored_at_start(signal_number)) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No other ending signal may cut into the handler, nor a broken pipe
    // while it writes the output out.
    for (int other : ending_signals) sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
}

}  // namespace

void signal_guard_hold() {
    sigset_t endings;
    sigemptyset(&endings);
    for (int s : ending_signals) sigaddset(&endings, s);
    holding = sigprocmask(SIG_BLOCK, &endings, &mask_before_hold) == 0;
}

void signal_guard_install(bool keyboard, bool screen) {
    for (int s : ending_signals) install(s, on_ending, true);
    if (keyboard || screen) {
        for (int s : fault_signals) install(s, on_fault, true);
    }
    if (keyboard) {
        install(SIGTSTP, on_stop, true);
        install(SIGCONT, on_continue, false);
    }
    if (screen) install(SIGWINCH, on_resize, false);
    if (holding) {
        holding = false;
        sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
    }
}

bool signal_guard_take_resize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

bool signal_guard_take_resume() {
    if (!resumed) return false;
    resumed = 0;
    return true;
}
