// A long piped session through the real cubrix binary: many cycles of the
// menu, the dice roller and the calculator, with bad entries among them,
// its transcript written to a file. Run at a tenth of the cycles and at all
// of them, the peak memory must not grow with the cycles, and each
// transcript must hold exactly the lines its script calls for.
//
//   cubrix_soak CUBRIX CYCLES [DIRECTORY]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/program_texts.h"

namespace {

// How much the larger run's peak may exceed the smaller one's: a tenth,
// and a little for the pages of the shared libraries, whose residence
// varies from run to run. Nine times the cycles leave a leak of even one
// small block per cycle far above it.
constexpr double peak_slack = 1.10;
constexpr long page_noise_kib = 256;
constexpr int run_timeout_seconds = 600;
constexpr int sample_ms = 20;

// What an answer is to input_integer.
enum class AnswerKind { number, bad, blank };

struct Answer {
    std::string line;
    AnswerKind kind;
    int value;
};

Answer number(int value, const std::string& line = {})
{
    return {line.empty() ? std::to_string(value) : line, AnswerKind::number, value};
}

// One cycle: the menu's bad entries, two rolls with a continue answer that
// asks again, the calculator through the dice roller with a value that
// wraps, a calculator run that starts over and is then closed, and the
// credits. Sides 6 and -1 give rolls of 1 or more, each on one line.
const std::vector<Answer> cycle = {
    {"12x", AnswerKind::bad, 0},
    {"-", AnswerKind::bad, 0},
    {"", AnswerKind::blank, 0},
    {"  ", AnswerKind::blank, 0},
    number(1),
    number(6),
    number(1),
    number(-1),
    number(9),
    number(3),
    number(-25536, "40000"),
    number(3),
    number(7),
    number(2),
    number(1),
    number(9),
    {"x1", AnswerKind::bad, 0},
    number(1),
    number(5),
    number(5),
    number(0),
    number(3),
};
const std::vector<Answer> closing = {number(4)};

// The dialogue's lines, counted from the answers: every answer ends its
// line; a bad one adds the pointer's line and an empty one before the
// prompt comes again; a blank one only brings the prompt again.
class LineModel {
public:
    long lines = 1;  // the title

    void take(const Answer& a)
    {
        if (!started_state_) {
            enter();
        }
        ++lines;
        if (a.kind == AnswerKind::bad) {
            lines += 2;
        }
        if (a.kind != AnswerKind::number) {
            return;
        }
        dispatch(a.value);
    }

private:
    enum State { menu, dice, again, calc_first, calc_operation, calc_second, closed };
    State state_ = menu;
    bool started_state_ = false;
    int operation_ = 0;

    // The empty line with which each state begins, and what it writes first.
    void enter()
    {
        started_state_ = true;
        ++lines;
    }

    void go(State next)
    {
        state_ = next;
        started_state_ = false;
    }

    void dispatch(int value)
    {
        switch (state_) {
        case menu:
            if (value == 1) {
                go(dice);
            } else if (value == 2) {
                go(calc_first);
            } else if (value == 3) {
                lines += 3;
                go(menu);
            } else if (value == 4) {
                lines += 3;
                state_ = closed;
            } else {
                go(menu);
            }
            break;
        case dice:
            ++lines;  // "Dice roll:"; the roll's line ends with the next empty line
            go(again);
            break;
        case again: go(value == 1 ? dice : value == 2 ? menu : value == 3 ? calc_first : again); break;
        case calc_first: state_ = calc_operation; break;
        case calc_operation:
            operation_ = value;
            state_ = calc_second;
            break;
        case calc_second:
            if (operation_ >= 1 && operation_ <= 4) {
                ++lines;
            }
            go(operation_ >= 1 && operation_ <= 5 ? menu : calc_first);
            break;
        case closed: break;
        }
    }
};

// The script is written as it is made, so that no copy of it, nor of the
// driver's memory, counts in the program's peak.
void for_each_answer(long cycles, const std::function<void(const Answer&)>& take)
{
    for (long i = 0; i < cycles; ++i) {
        for (const Answer& a : cycle) {
            take(a);
        }
    }
    for (const Answer& a : closing) {
        take(a);
    }
}

long expected_lines(long cycles)
{
    LineModel model;
    for_each_answer(cycles, [&](const Answer& a) { model.take(a); });
    return model.lines;
}

struct Outcome {
    bool ended = false;
    int status = 0;
    long peak_kib = 0;
    long lines = 0;
    std::string last_line;
};

bool ends_with(const std::string& path, std::string_view tail)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::streamoff>(file.tellg());
    const auto length = static_cast<std::streamoff>(tail.size());
    if (!file || size < length) {
        return false;
    }
    file.seekg(size - length);
    std::string last(tail.size(), '\0');
    file.read(last.data(), length);
    return file && last == tail;
}

// VmHWM of a running process, or 0 once it has ended.
long high_water_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

void count_lines(const std::string& path, Outcome& outcome)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(file, line)) {
        if (!file.eof()) {
            ++outcome.lines;
        }
        last = line;
    }
    outcome.last_line = last;
}

std::optional<Outcome> run(const std::string& program, long cycles, const std::string& transcript)
{
    Pipe input;
    if (!open_pipe(input)) {
        return std::nullopt;
    }
    const int output = open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0) {
        return std::nullopt;
    }

    ChildSetup setup{{program}, environment_with({})};
    setup.input = input.read;
    setup.output = output;
    // No controlling terminal: the keys come from the script alone.
    setup.new_session = true;
    const pid_t pid = spawn_child(setup);
    close_fd(input.read);
    close(output);
    if (pid < 0) {
        close_fd(input.write);
        return std::nullopt;
    }

    std::thread writer([&] {
        std::string chunk;
        for_each_answer(cycles, [&](const Answer& a) {
            chunk += a.line;
            chunk += '\n';
            if (chunk.size() >= 4096) {
                write_all(input.write, chunk);
                chunk.clear();
            }
        });
        write_all(input.write, chunk);
    });

    // The peak is the program's own high-water mark, read while it runs:
    // its rusage would count the memory of the process it was started from.
    // The last key is held back until the program waits for it with all its
    // work done, so that the last reading is the whole run's peak.
    Outcome outcome;
    std::optional<int> status;
    bool key_sent = false;
    for (int waited = 0; !status; waited += sample_ms) {
        const bool waiting_for_key = !key_sent && ends_with(transcript, quit_prompt + "\n");
        outcome.peak_kib = std::max(outcome.peak_kib, high_water_kib(pid));
        if (waiting_for_key) {
            writer.join();
            write_all(input.write, " ");
            close_fd(input.write);
            key_sent = true;
        }
        status = wait_child(pid, std::chrono::milliseconds{sample_ms});
        if (waited > run_timeout_seconds * 1000) {
            break;
        }
    }
    if (!status) {
        status = kill_child(pid);
    }
    if (!key_sent) {
        writer.join();
        close_fd(input.write);
    }
    outcome.ended = WIFEXITED(*status);
    outcome.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : -WTERMSIG(*status);
    count_lines(transcript, outcome);
    return outcome;
}

bool soak(const std::string& program, long cycles, const std::string& directory, long& peak)
{
    const long lines = expected_lines(cycles);
    const std::string transcript = directory + "/soak-" + std::to_string(cycles) + ".txt";
    const auto outcome = run(program, cycles, transcript);
    if (!outcome) {
        std::perror("cubrix_soak");
        return false;
    }
    std::printf("%ld cycles: peak memory %ld KiB, %ld transcript lines (%ld expected), exit %d\n", cycles,
                outcome->peak_kib, outcome->lines, lines, outcome->status);
    bool good = true;
    if (!outcome->ended || outcome->status != 0) {
        std::printf("  the run did not close with exit code 0\n");
        good = false;
    }
    if (outcome->lines != lines || outcome->last_line != quit_prompt) {
        std::printf("  the transcript is not the script's: last line \"%s\"; kept in %s\n", outcome->last_line.c_str(),
                    transcript.c_str());
        good = false;
    }
    if (good) {
        std::remove(transcript.c_str());
    }
    peak = outcome->peak_kib;
    return good;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::atol(argv[2]) < 10) {
        std::fprintf(stderr, "usage: cubrix_soak CUBRIX CYCLES [DIRECTORY]   (CYCLES at least 10)\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const std::string program = argv[1];
    const long cycles = std::atol(argv[2]);
    const std::string directory = argc > 3 ? argv[3] : ".";

    long small_peak = 0;
    long large_peak = 0;
    bool good = soak(program, cycles / 10, directory, small_peak);
    good = soak(program, cycles, directory, large_peak) && good;
    const double limit = static_cast<double>(small_peak) * peak_slack + page_noise_kib;
    std::printf("peak memory: %ld KiB at %ld cycles, %ld KiB at %ld cycles (limit %.0f KiB)\n", small_peak, cycles / 10,
                large_peak, cycles, limit);
    if (static_cast<double>(large_peak) > limit) {
        std::printf("  peak memory grows with the cycles\n");
        good = false;
    }
    std::printf(good ? "soak: passed\n" : "soak: FAILED\n");
    return good ? 0 : 1;
}
