// A program run in a pseudo-terminal whose output is read by a real terminal
// emulator (libvterm), and a program run with a pipe as input and a file as
// output. Test support for the real binaries.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "platform/pc_screen.h"

struct VTerm;
struct VTermScreen;

// How a child process ended.
struct ExitStatus {
    bool exited = false;  // ended through exit with `code`
    int code = 0;
    bool signaled = false;  // killed by `signal`
    int signal = 0;

    static ExitStatus from_wait(int status);
    bool is_code(int c) const { return exited && code == c; }
    bool is_signal(int s) const { return signaled && signal == s; }
    std::string describe() const;
};

// Field by field: the kernel may leave padding or c_line undefined.
bool termios_equal(const termios& a, const termios& b);

// The user time plus system time that a live process has used so far, from
// /proc/PID/stat; a negative value when it cannot be read.
double process_cpu_seconds(pid_t pid);

// Whether a live process is blocked in that system call, from
// /proc/PID/syscall: SYS_read where cubrix waits for the next key,
// SYS_clock_nanosleep in a pause.
bool process_blocked_in(pid_t pid, long call);

class PtySession {
public:
    struct Options {
        int columns = default_screen_columns;
        int rows = default_screen_rows;
        // LANG for the child; every other locale variable is removed. Empty
        // leaves the locale unset.
        std::string lang = "C.UTF-8";
        std::string term = "xterm-256color";
        // Further "NAME=value" entries for the child's environment.
        std::vector<std::string> environment;
        // Bytes the emulator shows before the child starts, as if a shell
        // had left them: "abc" starts the child mid-row, rows - 1 line ends
        // start it on the bottom row.
        std::string prefill;
        // When not -1, the child's standard output goes to this descriptor
        // instead of the terminal; its keys and standard error stay there.
        int output_fd = -1;
        // When not -1, the child's standard input is this descriptor (a
        // pipe with a script) instead of the terminal, which stays its
        // controlling terminal.
        int input_fd = -1;
        // false: the emulator answers no query, as some terminals never do.
        bool answer_queries = true;
        // The emulator's answers reach the terminal's input this long after
        // it read their query, as over a slow link. Once the child has
        // ended, a wait not done yet goes on until every answer is in.
        std::chrono::milliseconds answer_delay{0};
        // true: the emulator's answers are held until release_answers, as
        // over a slow link whose answers come after the program stopped
        // waiting for them.
        bool hold_answers = false;
        // Keys typed before the child starts: they wait in the terminal's
        // input, whatever the child's speed.
        std::string typed_before_start;
    };

    PtySession(const std::string& program, std::vector<std::string> arguments, Options options);
    explicit PtySession(const std::string& program) : PtySession(program, {}, Options{}) {}
    PtySession(const std::string& program, Options options) : PtySession(program, {}, std::move(options)) {}
    ~PtySession();

    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // False when the pseudo-terminal or the child could not be made.
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // --- Keys ----------------------------------------------------------------
    // Writes the bytes to the terminal as typed keys, all at once.
    void send(std::string_view bytes);
    // Writes the answers held so far (Options::hold_answers) as the
    // terminal's; later ones go at once.
    void release_answers();
    // Writes one byte at a time with a pause after each, reading the output
    // meanwhile (a person typing, or a sequence split across reads).
    void type(std::string_view bytes, std::chrono::milliseconds pause_per_key);

    // --- Output --------------------------------------------------------------
    // Reads the child's output into the emulator until `done` holds or the
    // timeout passes; false on timeout, or when the child has ended and
    // nothing more can come. Blocks in poll, never spins.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds{5});
    // Waits until the text stands somewhere on the screen.
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds{5});
    // Keeps reading the output for the whole duration.
    void pump_for(std::chrono::milliseconds duration);
    // Waits until the child has put the terminal in raw mode (no ICANON).
    bool wait_for_raw_mode(std::chrono::milliseconds timeout = std::chrono::seconds{5});
    // Waits until the terminal holds no typed byte that the child has not
    // read. Bytes sent a moment ago may not have reached it yet.
    bool wait_for_keys_read(std::chrono::milliseconds timeout = std::chrono::seconds{5});

    // Every byte the child has written so far, as written.
    const std::string& output() const { return output_; }
    // How many rows have scrolled off the top of the screen so far.
    int scrolled_rows() const { return scrolled_rows_; }

    // --- Screen --------------------------------------------------------------
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // A screen row (1-based) in UTF-8, trailing blanks removed.
    std::string line(int row) const;
    // Columns `first` to `last` (1-based, inclusive) of a row, untrimmed.
    std::string cells(int row, int first, int last) const;
    // Rows `first` to `last`, trimmed.
    std::vector<std::string> lines(int first, int last) const;
    // The whole screen, one trimmed row per line, for failure messages.
    std::string screen() const;
    // 1-based cursor column and row.
    int cursor_column() const;
    int cursor_row() const;

    // Changes the terminal's size; the child gets SIGWINCH.
    void resize(int columns, int rows);
    // Writes to the terminal as another program on it would (a shell while
    // the child is stopped).
    void write_as_another_program(std::string_view bytes);

    // --- Terminal settings ---------------------------------------------------
    // The settings the terminal had before the child started.
    const termios& initial_termios() const { return initial_termios_; }
    termios current_termios() const;
    bool termios_restored() const { return termios_equal(current_termios(), initial_termios_); }
    // Sets the terminal's settings as another program (a shell) would.
    void set_termios(const termios& settings);
    // Bytes typed but never read by the child, left for the next reader.
    // Only meaningful once the child has ended.
    std::string unread_input();

    // --- Process -------------------------------------------------------------
    void send_signal(int signal);
    // Waits for the child to end, reading its output meanwhile.
    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds{5});
    bool running() const { return pid_ > 0 && !status_; }
    // CPU time used by the running child so far.
    double cpu_seconds() const { return process_cpu_seconds(pid_); }

private:
    // One read of the output with the given poll timeout; false when the
    // timeout passed without anything to read.
    bool read_once(std::chrono::milliseconds timeout);
    void feed(const char* bytes, std::size_t length);
    void reap_if_ended();
    static void on_terminal_reply(const char* bytes, std::size_t length, void* self);
    // Writes the delayed answers that are due to the terminal's input.
    void send_due_replies();

    int columns_;
    int rows_;
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
    termios initial_termios_{};
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    bool answer_queries_;
    std::chrono::milliseconds answer_delay_;
    bool hold_answers_;
    std::string replies_;
    struct LateReply {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };
    std::vector<LateReply> late_replies_;
    int scrolled_rows_ = 0;
};

// A program run with a pipe as its standard input and a regular file as its
// standard output, in its own session with no controlling terminal.
struct PipedRun {
    std::optional<ExitStatus> status;  // nothing when it had to be killed
    std::string transcript;            // everything written to standard output
    std::string errors;                // everything written to standard error
    std::string unread_input;          // input the program left in the pipe
    std::chrono::milliseconds elapsed{0};
};

struct PipedOptions {
    // The input as a regular file instead of a pipe; unread_input is then
    // what lies past the offset the program left.
    bool input_is_file = false;
    std::string lang = "C.UTF-8";
    std::vector<std::string> environment;
    std::chrono::milliseconds timeout = std::chrono::seconds{10};
};

PipedRun run_piped(const std::string& program, std::string_view input, const PipedOptions& options = {});
// The same with an input already open, left open and where the program
// left it; unread_input stays empty, the caller reads on from input_fd.
PipedRun run_piped(const std::string& program, int input_fd, const PipedOptions& options = {});
