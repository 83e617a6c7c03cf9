// The figures a person at a terminal sees: start-up, key echo, Enter, a
// lone Esc, and a program waiting idle for a key.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "bench/fail.h"
#include "bench/measures.h"
#include "bench/proc_sample.h"
#include "bench/report.h"
#include "bench/statistics.h"
#include "bench/terminal_child.h"
#include "tests/support/program_texts.h"

// 1 and 7: exec until the menu prompt is written; peak memory of that run.
// The floor linked against the shared C library takes its turn too.
void measure_startup(const Programs& p)
{
    int rounds = p.quick ? 10 : 40;
    std::vector<double> times[3];
    std::vector<double> rss[3];
    const std::string* programs[3] = {&p.cubrix, &p.floor_prompt, &p.floor_prompt_shared};
    for (int i = 0; i < rounds * 3; ++i) {
        int side = i % 3;
        double start = now_s();
        TerminalChild c = spawn_terminal_child(*programs[side]);
        if (!wait_for(c, menu_prompt, 0)) {
            fail("no menu prompt at start-up");
        }
        times[side].push_back(now_s() - start);
        end_child(c);
        rss[side].push_back(static_cast<double>(c.usage.ru_maxrss) / 1024.0);
    }
    add_ratio("start-up to the menu prompt", "ms", median(times[0]) * 1e3, median(times[1]) * 1e3, 1.25);
    add_row({"start-up of the floor with the shared C library", "ms", median(times[2]) * 1e3, median(times[1]) * 1e3,
             "", std::nullopt});
    add_info("peak memory at the menu prompt", "MiB", median(rss[0]), median(rss[1]));
}

// 2: a digit typed at the prompt until its echo arrives, keys 2 ms apart;
// each digit is erased again so that the line stays short.
void measure_echo(const Programs& p)
{
    int sessions = p.quick ? 2 : 4;
    int keys = p.quick ? 60 : 120;
    std::vector<double> times[2];
    for (int i = 0; i < sessions * 2; ++i) {
        int side = i % 2;
        TerminalChild c = spawn_terminal_child(side == 0 ? p.cubrix : p.floor_prompt);
        if (!wait_for(c, menu_prompt, 0)) {
            fail("no menu prompt before typing");
        }
        sleep_ms(20);
        for (int k = 0; k < keys; ++k) {
            std::string digit(1, static_cast<char>('1' + k % 9));
            sleep_ms(2);
            std::size_t from = c.seen.size();
            double start = now_s();
            send(c, digit);
            if (!wait_for(c, digit, from)) {
                fail("no echo of a digit");
            }
            times[side].push_back(now_s() - start);
            sleep_ms(2);
            from = c.seen.size();
            send(c, "\x7f");
            if (!wait_for(c, "\x1b[K", from)) {
                fail("no echo of the erase key");
            }
        }
        end_child(c);
    }
    double a50 = median(times[0]) * 1e6;
    double b50 = median(times[1]) * 1e6;
    double a99 = quantile(times[0], 0.99) * 1e6;
    double b99 = quantile(times[1], 0.99) * 1e6;
    add_ratio("key echo, median", "us", a50, b50, 1.2);
    add_ratio("key echo, p99", "us", a99, b99, 2.0);
}

// 3: the menu answer 2, then Enter until the calculator's first prompt.
void measure_enter(const Programs& p)
{
    int pairs = p.quick ? 8 : 25;
    std::vector<double> times[2];
    for (int i = 0; i < pairs * 2; ++i) {
        int side = i % 2;
        TerminalChild c = spawn_terminal_child(side == 0 ? p.cubrix : p.floor_prompt);
        if (!wait_for(c, menu_prompt, 0)) {
            fail("no menu prompt before the answer");
        }
        sleep_ms(5);
        std::size_t from = c.seen.size();
        send(c, "2");
        if (!wait_for(c, "2", from)) {
            fail("no echo of the answer");
        }
        sleep_ms(2);
        from = c.seen.size();
        double start = now_s();
        send(c, "\r");
        if (!wait_for(c, first_number_prompt, from)) {
            fail("no first calculator prompt");
        }
        times[side].push_back(now_s() - start);
        end_child(c);
    }
    add_ratio("Enter to the next prompt", "us", median(times[0]) * 1e6, median(times[1]) * 1e6, 2.0);
}

namespace {

// The seconds from the first byte of the paste written to the program's
// end (its side of the terminal closed), all its output read meanwhile.
double paste_until_exit(const std::string& program, const std::string& paste)
{
    TerminalChild c = spawn_terminal_child(program);
    if (!wait_for(c, menu_prompt, 0)) {
        fail("no menu prompt before the paste");
    }
    sleep_ms(20);
    const double start = now_s();
    std::size_t written = 0;
    char buffer[65536];
    for (;;) {
        const bool more = written < paste.size();
        pollfd p{c.controller, static_cast<short>(POLLIN | (more ? POLLOUT : 0)), 0};
        const int ready = poll(&p, 1, 10000);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            fail("the paste stalled");
        }
        if ((p.revents & POLLOUT) != 0) {
            const ssize_t n =
                write(c.controller, paste.data() + written, std::min<std::size_t>(paste.size() - written, 4096));
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
        }
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = read(c.controller, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) {
                break;
            }
        }
    }
    const double seconds = now_s() - start;
    if (written != paste.size()) {
        fail("the program ended before the whole paste was written");
    }
    end_child(c);
    return seconds;
}

}  // namespace

// 8: a megabyte pasted at the menu prompt (calculator cycles, then the
// close and its key), until the program has ended; the floor echoes the
// same bytes one write a key and ends at the last.
void measure_paste(const Programs& p)
{
    const long cycles = p.quick ? 16384 : 131072;
    std::string paste;
    for (long i = 0; i < cycles; ++i) {
        paste += "2\r7\r3\r6\r";
    }
    paste += "4\rx";
    int pairs = p.quick ? 1 : 3;
    std::vector<double> times[2];
    for (int i = 0; i < pairs * 2; ++i) {
        int side = i % 2;
        times[side].push_back(paste_until_exit(side == 0 ? p.cubrix : p.floor_prompt, paste));
    }
    add_ratio("paste of " + std::to_string(paste.size() / 1024) + " KiB to the exit", "ms", median(times[0]) * 1e3,
              median(times[1]) * 1e3, 0.8);
}

// 4: a lone Esc at the menu prompt until the cancelled line's line end.
void measure_escape(const Programs& p)
{
    int presses = p.quick ? 5 : 15;
    std::vector<double> times;
    TerminalChild c = spawn_terminal_child(p.cubrix);
    if (!wait_for(c, menu_prompt, 0)) {
        fail("no menu prompt before Esc");
    }
    for (int i = 0; i < presses; ++i) {
        sleep_ms(5);
        std::size_t from = c.seen.size();
        double start = now_s();
        send(c, "\x1b");
        if (!wait_for(c, "\r\n", from)) {
            fail("no line end after Esc");
        }
        times.push_back(now_s() - start);
        if (!wait_for(c, menu_prompt, from)) {
            fail("no menu prompt after Esc");
        }
    }
    end_child(c);
    add_limit("lone Esc to the line end", "ms", median(times) * 1e3, 50);
    add_info("lone Esc to the line end, slowest", "ms", *std::max_element(times.begin(), times.end()) * 1e3);
}

// 6: 5 s idle at the menu prompt and at both key waits, all at once.
void measure_idle(const Programs& p)
{
    double idle_s = p.quick ? 2 : 5;
    struct Waiter {
        std::string name;
        std::string keys;
        std::string reached;
        TerminalChild child;
        ProcSample before;
    };
    std::vector<Waiter> waiters = {
        {"idle at the menu prompt", "", menu_prompt, {}, {}},
        {"idle at \"Press any key to quit\"", "4\r", "Press any key to quit", {}, {}},
        {"idle at \"Press any key...\" (Ctrl-C)", "\x03", "Press any key...", {}, {}},
    };
    for (Waiter& w : waiters) {
        w.child = spawn_terminal_child(p.cubrix);
        if (!wait_for(w.child, menu_prompt, 0)) {
            fail("no menu prompt before idling");
        }
        std::size_t from = w.child.seen.size();
        if (!w.keys.empty()) {
            send(w.child, w.keys);
        }
        if (!wait_for(w.child, w.reached, w.keys.empty() ? 0 : from)) {
            fail("no key wait reached: " + w.name);
        }
    }
    // The notice's tone pause ends 250 ms after it is written.
    sleep_ms(500);
    for (Waiter& w : waiters) {
        w.before = sample_proc(w.child.pid);
    }
    sleep_ms(idle_s * 1000);
    for (Waiter& w : waiters) {
        ProcSample after = sample_proc(w.child.pid);
        double scale = 5.0 / idle_s;
        add_limit(w.name + ", CPU in 5 s", "ms", (after.cpu_s - w.before.cpu_s) * 1e3 * scale, 1);
        add_limit(w.name + ", wake-ups in 5 s", "", static_cast<double>(after.switches - w.before.switches) * scale, 5);
        end_child(w.child);
    }
}
