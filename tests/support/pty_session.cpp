/*
 * Runs a program on a pseudo-terminal, or with a pipe or file as its input, and lets a test look
 * at what it did. A session has no reader thread: output moves only during the waiting calls,
 * where read_once passes it to feed, which keeps the raw bytes and drives the emulator. The
 * emulator's answers go back through the same controller descriptor, at once, late or on request.
 * The screen and the output therefore show the state as of the last wait. Piped runs need none of
 * this, as their child writes to files that are read afterwards.
 */
#include "tests/support/pty_session.h"

#include "tests/support/child_process.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

namespace {

using Clock = std::chrono::steady_clock;

// Output is read in slices this long, so that conditions that no byte
// announces (a mode change, an ended child) are seen soon after.
constexpr std::chrono::milliseconds slice{10};

// The child's locale, terminal type and screen size come from its options
// alone.
bool set_by_the_session(std::string_view name)
{
    return name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_") || name == "TERM" || name == "COLUMNS" ||
           name == "LINES";
}

// The parent's environment with the locale, the terminal type and the
// screen size variables replaced, then the extra entries.
std::vector<std::string> session_environment(const std::string& lang, const std::string& term,
                                             const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    if (!lang.empty()) {
        entries.push_back("LANG=" + lang);
    }
    // Piped runs pass an empty term, so no TERM entry is added for them here.
    if (!term.empty()) {
        entries.push_back("TERM=" + term);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return environment_with(entries, &set_by_the_session);
}

// Picks the sequence length by the size of the code point, then cuts it into groups of six bits
// from the right. U+2588 takes three bytes: 0x2588 >> 12 is 2, giving E2, the middle six bits 0x16
// give 96, and the low six bits 0x08 give 88.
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

// libvterm calls this for a row pushed off the top of the screen. The counter is the session's
// scrolled_rows_; the cells themselves are not kept.
int count_scrolled_row(int, const VTermScreenCell*, void* counter)
{
    ++*static_cast<int*>(counter);
    return 1;
}

// The poll time for one turn of wait_until: 37 ms before the deadline gives 10, 4 ms before gives
// 4, and a deadline already past gives 0 rather than a negative timeout.
std::chrono::milliseconds slice_until(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds{0}, slice);
}

}  // namespace

// At most one of the two flags gets set. A status that is neither an exit nor a death by signal
// leaves both false, which describe reports as "no end".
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
    // The text after the ')' starts with field 3, so the loop's eleven reads drop fields 3 to 13
    // and leave the stream just before utime.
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
    // Both times are in clock ticks: with 100 ticks per second, a utime of 150 and a stime of 50
    // make 2.0 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool process_blocked_in(pid_t pid, long call)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    file >> number;
    return number == call;
}

// --- PtySession --------------------------------------------------------------

PtySession::PtySession(const std::string& program, std::vector<std::string> arguments, Options options)
    : columns_(options.columns), rows_(options.rows), answer_queries_(options.answer_queries),
      answer_delay_(options.answer_delay), hold_answers_(options.hold_answers)
{
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &PtySession::on_terminal_reply, this);
    screen_ = vterm_obtain_screen(vterm_);
    // libvterm keeps the pointer to this table and not a copy, so the table must outlive the
    // sessions. All of them can share it because the counter is passed separately, as the user
    // pointer.
    static VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.sb_pushline = &count_scrolled_row;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, &scrolled_rows_);
    vterm_screen_reset(screen_, 1);
    // Goes to the emulator directly and not through feed, so these bytes never show up in
    // output(). The callbacks are already set, so rows that the prefill scrolls off are counted.
    if (!options.prefill.empty()) {
        vterm_input_write(vterm_, options.prefill.data(), options.prefill.size());
    }

    Pty pty;
    // On failure both descriptors and pid_ stay at -1. started() is then false, and a wait tests
    // its condition once and gives up.
    if (!open_pty(columns_, rows_, pty)) {
        return;
    }
    master_ = pty.controller;
    // The session keeps its own descriptor of the terminal side. Settings and unread input can
    // thus still be examined after the child has ended, and the controller side does not report a
    // hangup when the child closes its copies.
    slave_ = pty.terminal;
    // Must come before the child starts, since termios_restored compares against these settings.
    tcgetattr(slave_, &initial_termios_);
    write_all(master_, options.typed_before_start);

    std::vector<std::string> command{program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildSetup setup{std::move(command), session_environment(options.lang, options.term, options.environment)};
    setup.input = options.input_fd >= 0 ? options.input_fd : slave_;
    setup.output = options.output_fd >= 0 ? options.output_fd : slave_;
    setup.errors = slave_;
    // A process can only take a controlling terminal as the leader of a session that has none, so
    // the next setting depends on this one.
    setup.new_session = true;
    setup.controlling_terminal = true;
    setup.default_signals = true;
    setup.no_core_file = true;
    pid_ = spawn_child(setup);
}

PtySession::~PtySession()
{
    // Once status_ is set the child has been reaped and its pid may belong to another process, so
    // it must not be killed then.
    if (pid_ > 0 && !status_) {
        kill_child(pid_);
    }
    close_fd(master_);
    close_fd(slave_);
    if (vterm_ != nullptr) {
        // This frees the screen too; screen_ is only a pointer into the emulator.
        vterm_free(vterm_);
    }
}

void PtySession::on_terminal_reply(const char* bytes, std::size_t length, void* self)
{
    // Written once the emulator is done with the input that asked for it.
    static_cast<PtySession*>(self)->replies_.append(bytes, length);
}

// The emulator calls on_terminal_reply during vterm_input_write, so after that call replies_ holds
// its answers to any queries in these bytes. They are then dropped, left in place for
// release_answers, queued with a due time, or written to the child's input.
void PtySession::feed(const char* bytes, std::size_t length)
{
    output_.append(bytes, length);
    vterm_input_write(vterm_, bytes, length);
    if (!answer_queries_) {
        replies_.clear();
    }
    if (!replies_.empty() && !hold_answers_) {
        std::string replies;
        replies.swap(replies_);
        if (answer_delay_.count() > 0) {
            late_replies_.push_back({Clock::now() + answer_delay_, std::move(replies)});
        } else {
            write_all(master_, replies);
        }
    }
}

// The delay is the same for each answer of a session, so the queue is already in order of due time
// and looking at its front is enough.
void PtySession::send_due_replies()
{
    const auto now = Clock::now();
    while (!late_replies_.empty() && late_replies_.front().due <= now) {
        write_all(master_, late_replies_.front().bytes);
        late_replies_.erase(late_replies_.begin());
    }
}

bool PtySession::read_once(std::chrono::milliseconds timeout)
{
    // Done before the poll, so that an answer is late by about one slice at most while a wait is
    // running, even if the child stays silent.
    send_due_replies();
    std::string bytes;
    if (!read_within(master_, timeout, bytes)) {
        return false;
    }
    feed(bytes.data(), bytes.size());
    return true;
}

// Asks without blocking and is the one place that sets status_. The check of status_ keeps a child
// that was already reaped from being waited for again.
void PtySession::reap_if_ended()
{
    if (pid_ <= 0 || status_) {
        return;
    }
    if (auto status = wait_child(pid_, std::chrono::milliseconds{0})) {
        status_ = ExitStatus::from_wait(*status);
    }
}

// The condition is tested before the deadline, so even a timeout of zero tests it once. Each turn
// then reads for at most one slice and looks whether the child has ended.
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
        // While delayed answers are still queued, the loop goes on after the child's end, so that
        // read_once can deliver them when they fall due.
        if (status_ && late_replies_.empty()) {
            // The child is gone: what it wrote is all in the buffer already.
            while (read_once(std::chrono::milliseconds{0})) {
            }
            // The last output may have made the condition true, so it is tested once more after
            // the buffer is drained.
            return done();
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        // The result does not matter here: a slice without output must still lead to a new test,
        // because a mode change or an ended child writes nothing.
        read_once(slice_until(deadline));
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

// The condition never holds, so the wait runs to its deadline. It returns early if there is no
// terminal, or once the child has ended and no delayed answer is queued.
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
    // FIONREAD is asked on the terminal side, where it counts the input that is ready for the
    // child to read.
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

// The held answers are written directly, without answer_delay_. Later ones follow the normal path
// in feed, including any delay.
void PtySession::release_answers()
{
    hold_answers_ = false;
    std::string replies;
    replies.swap(replies_);
    send(replies);
}

// An arrow key sent as ESC [ A with a pause of 20 ms becomes three writes over about 60 ms, so the
// child can see the sequence in pieces.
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
        // A position outside the screen adds nothing, not even a blank, so the result can be
        // shorter than the range asked for.
        if (!vterm_screen_get_cell(screen_, pos, &cell)) {
            continue;
        }
        if (cell.chars[0] == static_cast<std::uint32_t>(-1)) {
            continue;  // right half of a wide character
        }
        // A cell that was never written holds no character. It becomes a space, so that the text
        // after it keeps its distance.
        if (cell.chars[0] == 0) {
            result += ' ';
            continue;
        }
        // One cell can hold a base character followed by combining marks, and all of them belong
        // to the text.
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
        // Row 7 starts with " 7|", so rows up to 99 line up.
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

// Output that the child wrote for the old size but that has not been read yet will reach the
// emulator at the new size. The kernel sends SIGWINCH only if the size really differs.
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

// Bytes written on the terminal side come out at the controller like the child's own, so the next
// read adds them to output() and to the screen.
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
    // In canonical mode an unfinished line cannot be read, so the terminal leaves that mode for a
    // moment. With VMIN and VTIME at 0 a read returns at once when nothing is left. The bytes are
    // consumed, and the saved settings go back so that termios_restored still judges what the
    // child left behind.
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
    // After the child has been reaped its pid may be reused, so nothing is sent then.
    if (pid_ > 0 && !status_) {
        kill(pid_, signal);
    }
}

std::optional<ExitStatus> PtySession::wait_exit(std::chrono::milliseconds timeout)
{
    wait_until([&] { return status_.has_value(); }, timeout);
    // wait_until returns as soon as status_ is set, before its own draining loop, so the child's
    // last output is still unread and is fetched here.
    if (status_) {
        while (read_once(std::chrono::milliseconds{0})) {
        }
    }
    return status_;
}

// --- Piped runs ----------------------------------------------------------------

namespace {

std::string read_whole_file(int fd)
{
    // The child wrote through the same open file, so the shared offset stands at the end of its
    // output.
    lseek(fd, 0, SEEK_SET);
    return read_available(fd);
}

// Runs the program with `in` as its standard input; fills in all but the
// unread input.
void run_with_input(const std::string& program, int in, const PipedOptions& options, PipedRun& run)
{
    // Files, unlike pipes, never fill up and block the child, so the parent can simply wait and
    // read both afterwards.
    int out = unnamed_file();
    int err = unnamed_file();

    ChildSetup setup{{program}, session_environment(options.lang, "", options.environment)};
    setup.input = in;
    setup.output = out;
    setup.errors = err;
    setup.new_session = true;
    setup.default_signals = true;
    setup.no_core_file = true;

    auto start = Clock::now();
    const pid_t pid = spawn_child(setup);
    if (pid > 0) {
        auto status = wait_child(pid, options.timeout);
        // A child that outlives the timeout leaves status empty, while elapsed is still set. If no
        // child was started, elapsed stays 0.
        if (!status) {
            kill_child(pid);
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
    int in = -1;
    if (options.input_is_file) {
        in = unnamed_file(input);
    } else {
        Pipe ends;
        if (!open_pipe(ends)) {
            return run;
        }
        // The whole input is written before any reader exists, so a larger input calls for a
        // larger pipe.
        if (input.size() > 65536) {
            fcntl(ends.write, F_SETPIPE_SZ, static_cast<int>(input.size()));
        }
        write_all(ends.write, input);
        // Closed before the child is started: a write end left open would keep the child from ever
        // seeing the end of its input.
        close(ends.write);
        in = ends.read;
    }
    run_with_input(program, in, options, run);
    // Only now: the flag and a file's offset are shared with the child's
    // descriptor.
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
    run.unread_input = read_available(in);
    close(in);
    return run;
}

PipedRun run_piped(const std::string& program, int input_fd, const PipedOptions& options)
{
    PipedRun run;
    run_with_input(program, input_fd, options, run);
    return run;
}
