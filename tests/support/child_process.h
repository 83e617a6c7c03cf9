// Starting a program as a child with chosen standard descriptors (pipes,
// files or a pseudo-terminal), writing to it, and waiting for its output or
// its end with a deadline, blocked in poll rather than spinning. Shared by
// the tests that run real binaries, the soak driver and the benchmark.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// How the child starts. Descriptors above 2 given as its standard ones are
// closed in it once copied; -1 leaves the parent's descriptor in place.
struct ChildSetup {
    std::vector<std::string> command;      // the program's path, then its arguments
    std::vector<std::string> environment;  // the whole environment, "NAME=value"
    int input = -1;
    int output = -1;
    int errors = -1;
    // Its own session, without a controlling terminal...
    bool new_session = false;
    // ...unless its input (else its output, else its errors) is a terminal
    // that becomes the session's.
    bool controlling_terminal = false;
    // Every signal with its default action and none blocked, whatever the
    // parent ignores or blocks.
    bool default_signals = false;
    // A child ended by a fault signal leaves no core file.
    bool no_core_file = false;
};

// The child's id, or -1 when it could not be forked. A program that cannot
// be executed ends with exit code 127.
pid_t spawn_child(const ChildSetup& setup);

// The parent's environment without the variables that `drop` names, then
// `entries`, each of which also replaces a variable of its own name.
std::vector<std::string> environment_with(const std::vector<std::string>& entries,
                                          bool (*drop)(std::string_view name) = nullptr);

// Both ends close on exec; false when the pipe could not be made.
struct Pipe {
    int read = -1;
    int write = -1;
};
bool open_pipe(Pipe& ends);

// A pseudo-terminal of the given size. Both ends close on exec; the
// controller does not block. False when it could not be made.
struct Pty {
    int controller = -1;
    int terminal = -1;
};
bool open_pty(int columns, int rows, Pty& ends);

// A regular file with no name, holding the bytes, its offset at 0; its
// descriptor survives exec. -1 when it could not be made.
int unnamed_file(std::string_view bytes = {});

// Closes the descriptor unless it is -1, and sets it to -1.
void close_fd(int& fd);

// Writes every byte, going on after interruptions; false when the reader
// has gone or the write failed.
bool write_all(int fd, std::string_view bytes);

// Waits up to `timeout` for something to read, then reads once and appends
// it to `into`. False on timeout, at the end of the input or on an error.
bool read_within(int fd, std::chrono::milliseconds timeout, std::string& into);

// Reads until the end of the input or until nothing more is there to read
// without blocking.
std::string read_available(int fd);

// Waits for the child to end, blocked in poll on its process descriptor;
// its wait status, or nothing when the timeout passed first. `usage` gets
// the resources it used.
std::optional<int> wait_child(pid_t pid, std::chrono::milliseconds timeout, rusage* usage = nullptr);

// Waits for the child to end, however long it takes; its wait status.
int reap_child(pid_t pid, rusage* usage = nullptr);

// Kills the child and waits for its end; its wait status.
int kill_child(pid_t pid, rusage* usage = nullptr);
