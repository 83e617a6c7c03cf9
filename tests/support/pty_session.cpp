#include "tests/support/pty_session.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Output is read in slices this long, so that conditions that no byte
// announces (a mode change, an ended child) are seen soon after.
constexpr int slice_ms = 10;

bool is_locale_variable(std::string_view entry)
{
    return entry.starts_with("LANG=") || entry.starts_with("LANGUAGE=") || entry.starts_with("LC_");
}

std::string variable_name(std::string_view entry)
{
    return std::string(entry.substr(0, entry.find('=')));
}

// The parent's environment with the locale, the terminal type and the
// screen size variables replaced, then the extra entries.
std::vector<std::string> child_environment(const std::string& lang, const std::string& term,
                                           const std::vector<std::string>& extra)
{
    std::vector<std::string> names;
    for (const auto& entry : extra) {
        names.push_back(variable_name(entry));
    }
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        if (is_locale_variable(entry) || entry.starts_with("TERM=") || entry.starts_with("COLUMNS=") ||
            entry.starts_with("LINES=")) {
            continue;
        }
        if (std::find(names.begin(), names.end(), variable_name(entry)) != names.end()) {
            continue;
        }
        result.emplace_back(entry);
    }
    if (!lang.empty()) {
        result.push_back("LANG=" + lang);
    }
    if (!term.empty()) {
        result.push_back("TERM=" + term);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// In the child between fork and exec: only async-signal-safe calls.
void reset_signals_in_child()
{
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

// A test that ends its program by a fault signal leaves no core file.
void no_core_files_in_child()
{
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

void set_close_on_exec(int fd)
{
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string read_available(int fd)
{
    std::string result;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

void append_utf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void trim_right(std::string& s)
{
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
}

int count_scrolled_row(int, const VTermScreenCell*, void* counter)
{
    ++*static_cast<int*>(counter);
    return 1;
}

int milliseconds_until(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, slice_ms));
}

}  // namespace

ExitStatus ExitStatus::from_wait(int status)
{
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signaled = true;
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string ExitStatus::describe() const
{
    if (exited) {
        return "exit code " + std::to_string(code);
    }
    if (signaled) {
        return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    }
    return "no end";
}

bool termios_equal(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

double process_cpu_seconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; fields follow the last ')'.
    auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1.0;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) {
        fields >> field;
    }
    if (!(fields >> utime >> stime)) {
        return -1.0;
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// --- PtySession --------------------------------------------------------------

PtySession::PtySession(const std::string& program, std::vector<std::string> arguments, Options options)
    : columns_(options.columns), rows_(options.rows), answer_queries_(options.answer_queries)
{
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &PtySession::on_terminal_reply, this);
    screen_ = vterm_obtain_screen(vterm_);
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.sb_pushline = &count_scrolled_row;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, &scrolled_rows_);
    vterm_screen_reset(screen_, 1);
    if (!options.prefill.empty()) {
        vterm_input_write(vterm_, options.prefill.data(), options.prefill.size());
    }

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        return;
    }
    set_close_on_exec(master_);
    set_close_on_exec(slave_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    tcgetattr(slave_, &initial_termios_);

    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    auto env_strings = child_environment(options.lang, options.term, options.environment);
    auto argv = pointers(argv_strings);
    auto envp = pointers(env_strings);

    pid_t pid = fork();
    if (pid == 0) {
        reset_signals_in_child();
        no_core_files_in_child();
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(options.output_fd >= 0 ? options.output_fd : slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
}

PtySession::~PtySession()
{
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0) {
        close(master_);
    }
    if (slave_ >= 0) {
        close(slave_);
    }
    if (vterm_ != nullptr) {
        vterm_free(vterm_);
    }
}

void PtySession::on_terminal_reply(const char* bytes, std::size_t length, void* self)
{
    // Written once the emulator is done with the input that asked for it.
    static_cast<PtySession*>(self)->replies_.append(bytes, length);
}

void PtySession::feed(const char* bytes, std::size_t length)
{
    output_.append(bytes, length);
    vterm_input_write(vterm_, bytes, length);
    if (!answer_queries_) {
        replies_.clear();
    }
    if (!replies_.empty()) {
        std::string replies;
        replies.swap(replies_);
        write_all(master_, replies);
    }
}

bool PtySession::read_once(int timeout_ms)
{
    pollfd fd{master_, POLLIN, 0};
    int ready = poll(&fd, 1, timeout_ms);
    if (ready <= 0 || (fd.revents & POLLIN) == 0) {
        return false;
    }
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    feed(buffer, static_cast<std::size_t>(n));
    return true;
}

void PtySession::reap_if_ended()
{
    if (pid_ <= 0 || status_) {
        return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = ExitStatus::from_wait(status);
    }
}

bool PtySession::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        if (master_ < 0) {
            return false;
        }
        if (status_) {
            // The child is gone: what it wrote is all in the buffer already.
            while (read_once(0)) {
            }
            return done();
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        read_once(milliseconds_until(deadline));
        reap_if_ended();
    }
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout)
{
    return wait_until(
        [&] {
            for (int row = 1; row <= rows_; ++row) {
                if (line(row).find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        timeout);
}

void PtySession::pump_for(std::chrono::milliseconds duration)
{
    wait_until([] { return false; }, duration);
}

bool PtySession::wait_for_raw_mode(std::chrono::milliseconds timeout)
{
    return wait_until([&] { return (current_termios().c_lflag & ICANON) == 0; }, timeout);
}

bool PtySession::wait_for_keys_read(std::chrono::milliseconds timeout)
{
    return wait_until(
        [&] {
            int waiting = -1;
            return slave_ >= 0 && ioctl(slave_, FIONREAD, &waiting) == 0 && waiting == 0;
        },
        timeout);
}

void PtySession::send(std::string_view bytes)
{
    if (master_ >= 0) {
        write_all(master_, bytes);
    }
}

void PtySession::type(std::string_view bytes, std::chrono::milliseconds pause_per_key)
{
    for (char c : bytes) {
        send(std::string_view(&c, 1));
        pump_for(pause_per_key);
    }
}

std::string PtySession::cells(int row, int first, int last) const
{
    std::string result;
    VTermScreenCell cell{};
    for (int column = first; column <= last; ++column) {
        VTermPos pos{row - 1, column - 1};
        if (!vterm_screen_get_cell(screen_, pos, &cell)) {
            continue;
        }
        if (cell.chars[0] == static_cast<std::uint32_t>(-1)) {
            continue;  // right half of a wide character
        }
        if (cell.chars[0] == 0) {
            result += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            append_utf8(result, cell.chars[i]);
        }
    }
    return result;
}

std::string PtySession::line(int row) const
{
    std::string result = cells(row, 1, columns_);
    trim_right(result);
    return result;
}

std::vector<std::string> PtySession::lines(int first, int last) const
{
    std::vector<std::string> result;
    for (int row = first; row <= last; ++row) {
        result.push_back(line(row));
    }
    return result;
}

std::string PtySession::screen() const
{
    std::string result;
    for (int row = 1; row <= rows_; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        result += number + line(row) + "\n";
    }
    result += "cursor at column " + std::to_string(cursor_column()) + ", row " + std::to_string(cursor_row()) + "\n";
    return result;
}

int PtySession::cursor_column() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.col + 1;
}

int PtySession::cursor_row() const
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.row + 1;
}

void PtySession::resize(int columns, int rows)
{
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (master_ >= 0) {
        ioctl(master_, TIOCSWINSZ, &size);
    }
}

void PtySession::write_as_another_program(std::string_view bytes)
{
    if (slave_ >= 0) {
        write_all(slave_, bytes);
    }
}

termios PtySession::current_termios() const
{
    termios settings{};
    if (slave_ >= 0) {
        tcgetattr(slave_, &settings);
    }
    return settings;
}

void PtySession::set_termios(const termios& settings)
{
    if (slave_ >= 0) {
        tcsetattr(slave_, TCSANOW, &settings);
    }
}

std::string PtySession::unread_input()
{
    if (slave_ < 0) {
        return {};
    }
    termios saved = current_termios();
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string result = read_available(slave_);
    tcsetattr(slave_, TCSANOW, &saved);
    return result;
}

void PtySession::send_signal(int signal)
{
    if (pid_ > 0 && !status_) {
        kill(pid_, signal);
    }
}

std::optional<ExitStatus> PtySession::wait_exit(std::chrono::milliseconds timeout)
{
    wait_until([&] { return status_.has_value(); }, timeout);
    if (status_) {
        while (read_once(0)) {
        }
    }
    return status_;
}

// --- Piped runs ----------------------------------------------------------------

namespace {

// An unnamed regular file; its descriptor survives exec.
int anonymous_file()
{
    const char* directory = std::getenv("TMPDIR");
    std::string path =
        std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/cubrix-run-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd >= 0) {
        unlink(path.c_str());
    }
    return fd;
}

std::string read_whole_file(int fd)
{
    lseek(fd, 0, SEEK_SET);
    return read_available(fd);
}

// Waits for the child to end; nothing when the deadline passed first.
std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> result;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result = status;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        if (pidfd >= 0) {
            pollfd fd{pidfd, POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        } else {
            timespec pause{0, slice_ms * 1000000L};
            nanosleep(&pause, nullptr);
        }
    }
    if (pidfd >= 0) {
        close(pidfd);
    }
    return result;
}

// Runs the program with `in` as its standard input; fills in all but the
// unread input.
void run_with_input(const std::string& program, int in, const PipedOptions& options, PipedRun& run)
{
    int out = anonymous_file();
    int err = anonymous_file();

    std::vector<std::string> argv_strings{program};
    auto env_strings = child_environment(options.lang, "", options.environment);
    auto argv = pointers(argv_strings);
    auto envp = pointers(env_strings);

    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        reset_signals_in_child();
        no_core_files_in_child();
        setsid();
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) {
        auto status = wait_child(pid, options.timeout);
        if (!status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        } else {
            run.status = ExitStatus::from_wait(*status);
        }
        run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    run.transcript = read_whole_file(out);
    run.errors = read_whole_file(err);
    close(out);
    close(err);
}

}  // namespace

PipedRun run_piped(const std::string& program, std::string_view input, const PipedOptions& options)
{
    PipedRun run;
    int in[2];
    if (options.input_is_file) {
        in[0] = anonymous_file();
        write_all(in[0], input);
        lseek(in[0], 0, SEEK_SET);
    } else {
        if (pipe2(in, O_CLOEXEC) != 0) {
            return run;
        }
        if (input.size() > 65536) {
            fcntl(in[1], F_SETPIPE_SZ, static_cast<int>(input.size()));
        }
        write_all(in[1], input);
        close(in[1]);
    }
    run_with_input(program, in[0], options, run);
    // Only now: the flag and a file's offset are shared with the child's
    // descriptor.
    fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
    run.unread_input = read_available(in[0]);
    close(in[0]);
    return run;
}

PipedRun run_piped(const std::string& program, int input_fd, const PipedOptions& options)
{
    PipedRun run;
    run_with_input(program, input_fd, options, run);
    return run;
}
