/*
 * Runs a child from fork to collected status and carries bytes to and from it meanwhile. A caller
 * makes a pipe, pseudo-terminal or unnamed file, gives its descriptors to spawn_child, and then
 * talks through write_all, read_within and read_available. The parent must close its own copy of a
 * pipe's write end, or the reader will not see the end of the input. The pid then goes to
 * wait_child, reap_child or kill_child; once one of them has collected the status, the pid must
 * not be used again. Deadlines use the steady clock, so setting the system time does not move
 * them.
 */
#include "tests/support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Without a process descriptor to poll, the end of a child is looked for
// this often.
constexpr long reap_slice_ns = 10'000'000;

// Cuts at the first '=', so "A=b=c" gives "A"; an entry without one is returned whole. The result
// is a view into the entry.
std::string_view variable_name(std::string_view entry)
{
    return entry.substr(0, entry.find('='));
}

// The null-terminated array execve expects. The pointers lead into the strings themselves, so the
// vector must outlive the result and stay unchanged meanwhile.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

void set_close_on_exec(int fd)
{
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// In the child between fork and exec: only async-signal-safe calls.
void reset_signals_in_child()
{
    // Exec keeps ignored signals ignored and leaves the mask as it is, so both are undone here.
    // SIGKILL and SIGSTOP refuse the change, which does no harm.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        sigaction(s, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void no_core_files_in_child()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void take_as_standard(int fd, int standard)
{
    if (fd >= 0) {
        // The copy made by dup2 does not close on exec, so an end from open_pipe or open_pty
        // reaches the program.
        dup2(fd, standard);
    }
}

void close_source(int fd)
{
    if (fd > STDERR_FILENO) {
        close(fd);
    }
}

std::chrono::milliseconds left_until(Clock::time_point deadline)
{
    // Clamped because poll takes a negative timeout as no limit. Fractions are cut off: 0.4 ms
    // left becomes 0, which wait_child takes as the deadline passed.
    return std::max(std::chrono::milliseconds{0},
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

}  // namespace

pid_t spawn_child(const ChildSetup& setup)
{
    // Everything the child needs is made before the fork: after it, the
    // child may only make async-signal-safe calls.
    std::vector<std::string> command = setup.command;
    std::vector<std::string> environment = setup.environment;
    auto argv = pointers(command);
    auto envp = pointers(environment);
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    if (setup.default_signals) {
        reset_signals_in_child();
    }
    if (setup.no_core_file) {
        no_core_files_in_child();
    }
    // Comes before the ioctl below, since a terminal can become the controlling one only for a
    // session leader that has none.
    if (setup.new_session) {
        setsid();
    }
    if (setup.controlling_terminal) {
        for (const int fd : {setup.input, setup.output, setup.errors}) {
            if (ioctl(fd, TIOCSCTTY, 0) == 0) {
                break;
            }
        }
    }
    // The three copies come before the closing, because one descriptor, such as a pty's terminal,
    // may serve as several of them.
    take_as_standard(setup.input, STDIN_FILENO);
    take_as_standard(setup.output, STDOUT_FILENO);
    take_as_standard(setup.errors, STDERR_FILENO);
    close_source(setup.input);
    close_source(setup.output);
    close_source(setup.errors);
    execve(argv[0], argv.data(), envp.data());
    // Reached when execve fails. _exit leaves out the exit handlers and stdio buffers that the
    // fork copied from the parent.
    _exit(127);
}

std::vector<std::string> environment_with(const std::vector<std::string>& entries, bool (*drop)(std::string_view name))
{
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = variable_name(entry);
        // `drop` is asked about inherited variables but not about `entries`, so a name it rejects
        // can still be set there.
        if (drop != nullptr && drop(name)) {
            continue;
        }
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const std::string& s) { return variable_name(s) == name; })) {
            continue;
        }
        result.emplace_back(entry);
    }
    result.insert(result.end(), entries.begin(), entries.end());
    return result;
}

bool open_pipe(Pipe& ends)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    ends.read = fds[0];
    ends.write = fds[1];
    return true;
}

bool open_pty(int columns, int rows, Pty& ends)
{
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&ends.controller, &ends.terminal, nullptr, nullptr, &size) != 0) {
        return false;
    }
    set_close_on_exec(ends.controller);
    set_close_on_exec(ends.terminal);
    fcntl(ends.controller, F_SETFL, fcntl(ends.controller, F_GETFL) | O_NONBLOCK);
    return true;
}

int unnamed_file(std::string_view bytes)
{
    const char* directory = std::getenv("TMPDIR");
    std::string path =
        std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/cubrix-file-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        return fd;
    }
    // The open descriptor keeps the file alive without its name; the space is freed when the last
    // copy closes.
    unlink(path.c_str());
    if (!write_all(fd, bytes) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void close_fd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // A write may take just a part: of 10 bytes with 4 taken, the other 6 go in the next
        // round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool read_within(int fd, std::chrono::milliseconds timeout, std::string& into)
{
    // Fixed once, so that interrupted calls wait for what is left and not for the full timeout
    // again.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left_until(deadline).count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

std::string read_available(int fd)
{
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Besides the end of the input, this covers EAGAIN from a nonblocking descriptor; what was
        // read so far is returned.
        if (n <= 0) {
            break;
        }
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout, rusage* usage)
{
    const auto deadline = Clock::now() + timeout;
    int pidfd = -1;
    std::optional<int> result;
    for (;;) {
        int status = 0;
        // Looked at before the deadline is checked, so a zero timeout still collects a child that
        // has ended.
        const pid_t done = wait4(pid, &status, WNOHANG, usage);
        if (done == pid) {
            result = status;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        const auto left = left_until(deadline);
        if (left.count() <= 0) {
            break;
        }
        // Opened once there is something to wait for: a child already
        // ended, or a look without waiting, needs none.
        if (pidfd < 0) {
            pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        }
        if (pidfd >= 0) {
            pollfd fd{pidfd, POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        } else {
            // The pause is not shortened to the time left, so the wait can pass the deadline by
            // about one slice: 25 ms is noticed at about 30.
            timespec pause{0, reap_slice_ns};
            nanosleep(&pause, nullptr);
        }
    }
    close_fd(pidfd);
    return result;
}

int reap_child(pid_t pid, rusage* usage)
{
    int status = 0;
    while (wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
    }
    return status;
}

int kill_child(pid_t pid, rusage* usage)
{
    // A child that has already ended but was not reaped keeps its pid, so the signal changes
    // nothing and its earlier status is returned.
    kill(pid, SIGKILL);
    return reap_child(pid, usage);
}
