// The job shell; tests/support/job_shell.h describes it.
#include "tests/support/job_shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Standard input must be the session's terminal: its settings and its foreground group are handled
// through this descriptor.
constexpr int terminal = STDIN_FILENO;

// How the job finds SIGTTOU. Both an ignored signal and a blocked one stay so across exec, which
// is how the choice reaches the program.
enum class TtouAtStart { default_action, ignored, blocked };

struct Arguments {
    std::string commands;
    std::string reports;
    bool background = false;
    bool keep_settings = false;
    bool tostop = false;
    TtouAtStart ttou = TtouAtStart::default_action;
    std::string input;           // the job's standard input instead of the terminal, when given
    std::string output;          // the same for its standard output
    std::vector<char*> program;  // with its arguments, null-terminated
};

bool parse(int argc, char** argv, Arguments& arguments)
{
    if (argc < 5) {
        return false;
    }
    arguments.commands = argv[1];
    arguments.reports = argv[2];
    int at = 3;
    for (; at < argc && std::string_view(argv[at]) != "--"; ++at) {
        const std::string_view option(argv[at]);
        if (option == "--background") {
            arguments.background = true;
        } else if (option == "--tostop") {
            arguments.tostop = true;
        } else if (option == "--ttou=ignore") {
            arguments.ttou = TtouAtStart::ignored;
        } else if (option == "--ttou=block") {
            arguments.ttou = TtouAtStart::blocked;
        } else if (option == "--keep-settings") {
            arguments.keep_settings = true;
        } else if (option.starts_with("--input=")) {
            arguments.input = option.substr(8);
        } else if (option.starts_with("--output=")) {
            arguments.output = option.substr(9);
        } else {
            return false;
        }
    }
    if (at + 1 >= argc) {
        return false;
    }
    for (++at; at < argc; ++at) {
        arguments.program.push_back(argv[at]);
    }
    arguments.program.push_back(nullptr);
    return true;
}

int reports_fd = -1;

// The line and its newline go out in a single write, so a reader of the FIFO does not get a short
// report in pieces. `reports_fd` must be open by then.
void report(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = write(reports_fd, text.data(), text.size());
}

std::string name_of(int signal)
{
    const char* name = sigabbrev_np(signal);
    // Signals without an abbreviation, such as the real-time ones, are reported by number.
    return name != nullptr ? name : std::to_string(signal);
}

void set_disposition(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Empty but needed: with the default action SIGCHLD would be discarded without waking ppoll, while
// a handler makes it return with EINTR.
void on_child(int) {}

// In the child: the file or FIFO at the path as its descriptor.
void open_as(const std::string& path, int flags, int fd)
{
    const int opened = open(path.c_str(), flags);
    if (opened < 0 || dup2(opened, fd) < 0) {
        _exit(127);
    }
    close(opened);
}

// In the child between fork and exec: only async-signal-safe calls. As a
// shell does, both the child and the parent put the child in its group and
// hand it the terminal, whichever runs first; SIGTTOU, still ignored here,
// lets the child do so from the background.
[[noreturn]] void run_job(const Arguments& arguments)
{
    setpgid(0, 0);
    if (!arguments.background) {
        tcsetpgrp(terminal, getpgrp());
    }
    set_disposition(SIGTTOU, arguments.ttou == TtouAtStart::ignored ? SIG_IGN : SIG_DFL);
    set_disposition(SIGTTIN, SIG_DFL);
    set_disposition(SIGTSTP, SIG_DFL);
    set_disposition(SIGCHLD, SIG_DFL);
    sigset_t mask;
    sigemptyset(&mask);
    if (arguments.ttou == TtouAtStart::blocked) {
        sigaddset(&mask, SIGTTOU);
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (!arguments.input.empty()) {
        open_as(arguments.input, O_RDONLY, STDIN_FILENO);
    }
    if (!arguments.output.empty()) {
        open_as(arguments.output, O_WRONLY, STDOUT_FILENO);
    }
    execv(arguments.program[0], arguments.program.data());
    _exit(127);
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: job_shell COMMANDS REPORTS [--background] [--tostop] [--ttou=ignore|block] "
                             "[--keep-settings] [--input=PATH] [--output=PATH] -- PROGRAM...\n");
        return 2;
    }
    // An interactive shell is never stopped by its own terminal.
    set_disposition(SIGTTOU, SIG_IGN);
    set_disposition(SIGTTIN, SIG_IGN);
    set_disposition(SIGTSTP, SIG_IGN);
    // SIGCHLD is let in only while waiting for a command, so that no change
    // of the job is missed between a look and the wait.
    set_disposition(SIGCHLD, on_child);
    sigset_t child_signal;
    sigset_t waiting_mask;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_signal, &waiting_mask);

    reports_fd = open(arguments.reports.c_str(), O_WRONLY | O_CLOEXEC);
    const int commands = open(arguments.commands.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reports_fd < 0 || commands < 0) {
        std::perror("job_shell");
        return 2;
    }
    termios own{};
    tcgetattr(terminal, &own);
    if (arguments.tostop) {
        own.c_lflag |= TOSTOP;
        tcsetattr(terminal, TCSANOW, &own);
    }
    const termios editing = line_editing_settings(own);
    // Back at its prompt at once, for a job left in the background.
    if (arguments.background) {
        tcsetattr(terminal, TCSANOW, &editing);
    }

    const pid_t job = fork();
    if (job < 0) {
        std::perror("job_shell");
        return 2;
    }
    if (job == 0) {
        run_job(arguments);
    }
    setpgid(job, job);
    if (!arguments.background) {
        tcsetpgrp(terminal, job);
    }
    report("started " + std::to_string(job));

    std::string pending;
    for (;;) {
        int status = 0;
        while (waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) == job) {
            if (WIFSTOPPED(status)) {
                // A job stopped in the foreground gives the terminal back to
                // the shell, which is at its prompt again.
                if (tcgetpgrp(terminal) == job) {
                    tcsetpgrp(terminal, getpgrp());
                    if (!arguments.keep_settings) {
                        tcsetattr(terminal, TCSANOW, &editing);
                    }
                }
                report("stopped " + name_of(WSTOPSIG(status)));
            } else if (WIFCONTINUED(status)) {
                report("continued");
            } else {
                tcsetpgrp(terminal, getpgrp());
                if (WIFSIGNALED(status)) {
                    report("killed " + name_of(WTERMSIG(status)));
                    return 128 + WTERMSIG(status);
                }
                report("exited " + std::to_string(WEXITSTATUS(status)));
                return WEXITSTATUS(status);
            }
        }

        pollfd ready{commands, POLLIN, 0};
        if (ppoll(&ready, 1, nullptr, &waiting_mask) < 0) {
            continue;
        }
        if ((ready.revents & POLLIN) == 0) {
            // Nobody can send a command any more.
            kill(-job, SIGKILL);
            return 2;
        }
        char buffer[256];
        const ssize_t got = read(commands, buffer, sizeof buffer);
        if (got > 0) {
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command == "fg") {
                tcsetattr(terminal, TCSANOW, &own);
                tcsetpgrp(terminal, job);
                kill(-job, SIGCONT);
            } else if (command == "bg") {
                kill(-job, SIGCONT);
            } else if (command == "stop") {
                kill(-job, SIGSTOP);
            } else if (command == "tstp") {
                kill(-job, SIGTSTP);
            } else if (command == "term") {
                kill(-job, SIGTERM);
                kill(-job, SIGCONT);
            } else if (command.starts_with("kill ")) {
                kill(-job, std::atoi(command.c_str() + 5));
            }
        }
    }
}
