/*
 * Runs a program on a pseudo-terminal and gathers its output in one growing string.
 * spawn_terminal_child starts it, send writes keys and wait_for reads until a text shows.
 * end_child comes last, since it kills the program and closes the controller.
 */
#include "bench/terminal_child.h"

#include <chrono>
#include <vector>

#include "bench/fail.h"
#include "bench/statistics.h"
#include "tests/support/child_process.h"

TerminalChild spawn_terminal_child(const std::string& program)
{
    // Made once: the start-up figure times the program, not the driver.
    static const std::vector<std::string> environment = environment_with({"LC_ALL=C.UTF-8", "TERM=xterm"});
    Pty pty;
    if (!open_pty(80, 25, pty)) {
        fail("no pseudo-terminal");
    }
    ChildSetup setup{{program}, environment};
    setup.input = pty.terminal;
    setup.output = pty.terminal;
    setup.errors = pty.terminal;
    setup.new_session = true;
    setup.controlling_terminal = true;
    TerminalChild c;
    c.pid = spawn_child(setup);
    // The child has its own copy; while this one stayed open, reads on the controller would not
    // end with the program.
    close_fd(pty.terminal);
    if (c.pid < 0) {
        fail("fork failed");
    }
    c.controller = pty.controller;
    return c;
}

bool wait_for(TerminalChild& c, const std::string& needle, std::size_t from, double timeout_s)
{
    double deadline = now_s() + timeout_s;
    for (;;) {
        if (c.seen.find(needle, from) != std::string::npos) {
            return true;
        }
        double left = deadline - now_s();
        if (left <= 0) {
            return false;
        }
        // Rounded up by 1 ms, so that 0.4 ms left waits 1 ms instead of spinning with a zero
        // timeout.
        if (!read_within(c.controller, std::chrono::milliseconds{static_cast<long>(left * 1000) + 1}, c.seen)) {
            return false;
        }
        // Searching on from the last answered query finds one split across two reads and answers
        // none twice.
        std::size_t query = c.seen.find("\x1b[6n", c.answered);
        if (query != std::string::npos) {
            c.answered = query + 4;
            if (!write_all(c.controller, "\x1b[1;1R")) {
                return false;
            }
        }
    }
}

void send(TerminalChild& c, const std::string& keys)
{
    if (!write_all(c.controller, keys)) {
        fail("write to pty");
    }
}

void end_child(TerminalChild& c)
{
    kill_child(c.pid, &c.usage);
    close_fd(c.controller);
}
