// A program in an 80 x 25 pseudo-terminal, driven as a person at a
// terminal would: keys written, the output read until a text arrives, a
// cursor position query answered.
#pragma once

#include <cstddef>
#include <string>

#include <sys/resource.h>
#include <sys/types.h>

struct TerminalChild {
    pid_t pid = -1;
    int controller = -1;
    std::string seen;          // everything it wrote
    std::size_t answered = 0;  // cursor queries up to here are answered
    rusage usage{};            // filled in by end_child
};

// Starts the program with LC_ALL=C.UTF-8 and TERM=xterm; fails the driver
// when it cannot.
TerminalChild spawn_terminal_child(const std::string& program);

// Reads until the needle stands in what was written since `from`; answers
// a cursor position query as a terminal at its home position would. False
// at the timeout or the end of the output.
bool wait_for(TerminalChild& c, const std::string& needle, std::size_t from, double timeout_s = 5);

// Types the keys, all at once; fails the driver when they cannot be written.
void send(TerminalChild& c, const std::string& keys);

// Kills the program and keeps the resources it used.
void end_child(TerminalChild& c);
