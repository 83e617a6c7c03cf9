// Drives cubrix and its floors side by side and prints the figures.
//
// Every figure is measured in one run, cubrix and its floor taking turns
// (A B A B), and quoted as the median of its samples; a ratio is cubrix's
// median over the floor's. The table goes to the standard output, the same
// figures as JSON to the --out file.
//
//   bench_driver --cubrix PROGRAM --tools DIR --work DIR --out FILE [--quick]
//
// DIR holds floor_prompt, floor_replay and bench_line_editor; the work
// folder gets the scripts and transcripts of the piped runs.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// --- Time and statistics ---------------------------------------------------

double now_s()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleep_ms(double ms)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_nsec = static_cast<long>((ms - static_cast<double>(t.tv_sec) * 1000) * 1e6);
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    double at = q * static_cast<double>(v.size() - 1);
    auto low = static_cast<std::size_t>(at);
    std::size_t high = std::min(low + 1, v.size() - 1);
    double part = at - static_cast<double>(low);
    return v[low] * (1 - part) + v[high] * part;
}

double median(const std::vector<double>& v)
{
    return quantile(v, 0.5);
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_driver: %s\n", what.c_str());
    std::exit(1);
}

// --- Results ---------------------------------------------------------------

struct Row {
    std::string figure;
    std::string unit;
    double value;
    std::optional<double> floor;  // the floor's figure, when there is one
    std::string target;           // what the value or ratio must stay within
    std::optional<bool> met;
    bool ratio = true;  // false when the floor's figure is only shown beside
};

std::vector<Row> rows;

std::string fixed(double v, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Shows a figure with enough digits for its size.
std::string shown(double v)
{
    double a = v < 0 ? -v : v;
    return fixed(v, a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

void add_ratio(const std::string& figure, const std::string& unit, double value, double floor, double limit)
{
    double ratio = floor > 0 ? value / floor : 0;
    rows.push_back({figure, unit, value, floor, "<= " + fixed(limit, 1) + "x", ratio <= limit});
}

void add_limit(const std::string& figure, const std::string& unit, double value, double limit)
{
    rows.push_back({figure, unit, value, std::nullopt, "<= " + shown(limit) + " " + unit, value <= limit});
}

void add_info(const std::string& figure, const std::string& unit, double value,
              std::optional<double> floor = std::nullopt)
{
    rows.push_back({figure, unit, value, floor, "", std::nullopt});
}

std::string json_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

void print_table(int cores)
{
    std::printf("\ncubrix benchmark, %d cores, medians (A B A B against the floor)\n\n", cores);
    std::printf("| %-52s | %10s | %10s | %7s | %-9s | %-4s |\n", "figure", "cubrix", "floor", "ratio", "target", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(9, '-').c_str(), std::string(11, '-').c_str(),
                std::string(6, '-').c_str());
    for (const Row& r : rows) {
        std::string value = shown(r.value) + " " + r.unit;
        std::string floor = r.floor ? shown(*r.floor) + " " + r.unit : "";
        std::string ratio = r.ratio && r.floor && *r.floor > 0 ? fixed(r.value / *r.floor, 2) + "x" : "";
        std::string met = r.met ? (*r.met ? "yes" : "NO") : "";
        std::printf("| %-52s | %10s | %10s | %7s | %-9s | %-4s |\n", r.figure.c_str(), value.c_str(), floor.c_str(),
                    ratio.c_str(), r.target.c_str(), met.c_str());
    }
}

void write_json(const std::string& path, int cores)
{
    std::ofstream out(path);
    out << "{\n  \"cores\": " << cores << ",\n  \"figures\": [\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out << "    {\"figure\": \"" << json_escape(r.figure) << "\", \"unit\": \"" << r.unit
            << "\", \"value\": " << r.value;
        if (r.floor) {
            out << ", \"floor\": " << *r.floor;
        }
        if (r.floor && r.ratio) {
            out << ", \"ratio\": " << (*r.floor > 0 ? r.value / *r.floor : 0);
        }
        if (!r.target.empty()) {
            out << ", \"target\": \"" << json_escape(r.target) << "\"";
        }
        if (r.met) {
            out << ", \"met\": " << (*r.met ? "true" : "false");
        }
        out << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    out << "  ]\n}\n";
}

// --- A program in an 80 x 25 pseudo-terminal -------------------------------

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    std::string seen;          // everything it wrote
    std::size_t answered = 0;  // cursor queries up to here are answered
    rusage usage{};
};

PtyChild spawn_pty(const std::string& program)
{
    PtyChild c;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    c.pid = forkpty(&c.master, nullptr, nullptr, &size);
    if (c.pid < 0) {
        fail("forkpty failed");
    }
    if (c.pid == 0) {
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TERM", "xterm", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return c;
}

// Reads until needle stands in what was written since from; answers a
// cursor position query as a terminal at its home position would. False
// at the timeout or the end of the output.
bool wait_for(PtyChild& c, const std::string& needle, std::size_t from, double timeout_s = 5)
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
        pollfd p{c.master, POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t got = read(c.master, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        c.seen.append(buffer, static_cast<std::size_t>(got));
        std::size_t query = c.seen.find("\x1b[6n", c.answered);
        if (query != std::string::npos) {
            c.answered = query + 4;
            if (write(c.master, "\x1b[1;1R", 6) != 6) {
                return false;
            }
        }
    }
}

void send(PtyChild& c, const std::string& keys)
{
    if (write(c.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        fail("write to pty");
    }
}

void end_child(PtyChild& c)
{
    kill(c.pid, SIGKILL);
    int status = 0;
    while (wait4(c.pid, &status, 0, &c.usage) < 0 && errno == EINTR) {
    }
    close(c.master);
}

const std::string menu_prompt = "Choose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: ";

struct Programs {
    std::string cubrix;
    std::string floor_prompt;
    std::string floor_replay;
    std::string line_bench;
    std::string work;
    bool quick = false;
};

// 1 and 7: exec until the menu prompt is written; peak memory of that run.
void measure_startup(const Programs& p)
{
    int pairs = p.quick ? 10 : 40;
    std::vector<double> times[2];
    std::vector<double> rss[2];
    for (int i = 0; i < pairs * 2; ++i) {
        int side = i % 2;
        double start = now_s();
        PtyChild c = spawn_pty(side == 0 ? p.cubrix : p.floor_prompt);
        if (!wait_for(c, menu_prompt, 0)) {
            fail("no menu prompt at start-up");
        }
        times[side].push_back(now_s() - start);
        end_child(c);
        rss[side].push_back(static_cast<double>(c.usage.ru_maxrss) / 1024.0);
    }
    add_ratio("start-up to the menu prompt", "ms", median(times[0]) * 1e3, median(times[1]) * 1e3, 1.5);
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
        PtyChild c = spawn_pty(side == 0 ? p.cubrix : p.floor_prompt);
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
        PtyChild c = spawn_pty(side == 0 ? p.cubrix : p.floor_prompt);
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
        if (!wait_for(c, "First number: ", from)) {
            fail("no first calculator prompt");
        }
        times[side].push_back(now_s() - start);
        end_child(c);
    }
    add_ratio("Enter to the next prompt", "us", median(times[0]) * 1e6, median(times[1]) * 1e6, 2.0);
}

// 4: a lone Esc at the menu prompt until the cancelled line's line end.
void measure_escape(const Programs& p)
{
    int presses = p.quick ? 5 : 15;
    std::vector<double> times;
    PtyChild c = spawn_pty(p.cubrix);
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

// --- /proc figures of a waiting process --------------------------------------

struct ProcSample {
    double cpu_s = 0;
    long switches = 0;
};

ProcSample sample_proc(pid_t pid)
{
    ProcSample s;
    std::string base = "/proc/" + std::to_string(pid);
    std::ifstream sched(base + "/schedstat");
    unsigned long long on_cpu_ns = 0;
    if (sched >> on_cpu_ns) {
        s.cpu_s = static_cast<double>(on_cpu_ns) * 1e-9;
    } else {
        // Without schedstat the clock ticks of stat are all there is.
        std::ifstream stat(base + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0;
        unsigned long long stime = 0;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14) {
                utime = std::stoull(field);
            }
            if (i == 15) {
                stime = std::stoull(field);
                break;
            }
        }
        s.cpu_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            s.switches += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return s;
}

// 6: 5 s idle at the menu prompt and at both key waits, all at once.
void measure_idle(const Programs& p)
{
    double idle_s = p.quick ? 2 : 5;
    struct Waiter {
        std::string name;
        std::string keys;
        std::string reached;
        PtyChild child;
        ProcSample before;
    };
    std::vector<Waiter> waiters = {
        {"idle at the menu prompt", "", menu_prompt, {}, {}},
        {"idle at \"Press any key to quit\"", "4\r", "Press any key to quit", {}, {}},
        {"idle at \"Press any key...\" (Ctrl-C)", "\x03", "Press any key...", {}, {}},
    };
    for (Waiter& w : waiters) {
        w.child = spawn_pty(p.cubrix);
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

// --- Piped runs --------------------------------------------------------------

enum class Input { pipe, file };
enum class Sink { null, file, pipe };

const char* sink_name(Sink s)
{
    return s == Sink::null ? "/dev/null" : s == Sink::file ? "a file" : "a pipe";
}

struct RunResult {
    double seconds = 0;
    double rss_mib = 0;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        fail("cannot write " + path);
    }
}

// Runs argv with its standard input from the file (through a pipe fed by
// a child, or the file itself) and its output to the sink; the wall time
// from its start to its end.
RunResult run_piped(const std::vector<std::string>& argv, const std::string& input_path, Input input, Sink sink,
                    const std::string& sink_path)
{
    int in_fd = -1;
    pid_t feeder = -1;
    if (input == Input::pipe) {
        int ends[2];
        if (pipe(ends) != 0) {
            fail("pipe");
        }
        feeder = fork();
        if (feeder == 0) {
            close(ends[0]);
            int file = open(input_path.c_str(), O_RDONLY);
            static char block[65536];
            ssize_t got = 0;
            while ((got = read(file, block, sizeof block)) > 0) {
                const char* at = block;
                while (got > 0) {
                    ssize_t done = write(ends[1], at, static_cast<std::size_t>(got));
                    if (done <= 0) {
                        _exit(0);
                    }
                    at += done;
                    got -= done;
                }
            }
            _exit(0);
        }
        close(ends[1]);
        in_fd = ends[0];
    } else {
        in_fd = open(input_path.c_str(), O_RDONLY);
    }
    int out_fd = -1;
    pid_t drainer = -1;
    if (sink == Sink::pipe) {
        int ends[2];
        if (pipe(ends) != 0) {
            fail("pipe");
        }
        drainer = fork();
        if (drainer == 0) {
            close(ends[1]);
            close(in_fd);
            static char block[65536];
            while (read(ends[0], block, sizeof block) > 0) {
            }
            _exit(0);
        }
        close(ends[0]);
        out_fd = ends[1];
    } else {
        out_fd = open(sink == Sink::null ? "/dev/null" : sink_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (in_fd < 0 || out_fd < 0) {
        fail("cannot open the input or the sink");
    }

    double start = now_s();
    pid_t child = fork();
    if (child == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 2);
        close(in_fd);
        close(out_fd);
        close(null_fd);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        setenv("LC_ALL", "C", 1);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    RunResult r{now_s() - start, static_cast<double>(usage.ru_maxrss) / 1024.0};
    close(in_fd);
    close(out_fd);
    if (feeder > 0) {
        waitpid(feeder, nullptr, 0);
    }
    if (drainer > 0) {
        waitpid(drainer, nullptr, 0);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(argv[0] + " failed in a piped run");
    }
    return r;
}

std::string repeat(const std::string& s, long count)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        out += s;
    }
    return out;
}

long count_lines(const std::string& text)
{
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

struct PipedFigures {
    double cubrix_line = 0;  // seconds per output line
    double floor_line = 0;
    double bc_line = 0;  // seconds per result line
    double cubrix_total = 0;
    double floor_total = 0;
};

// 5: N calculator cycles (2, 7, 3, 6: the result 42) through a pipe or
// from a file, to each sink; against the replayed transcript and bc.
PipedFigures measure_piped(const Programs& p, long cycles, Input input, Sink sink, int reps, double& rss_mib)
{
    std::string tag = std::to_string(cycles);
    std::string keys = p.work + "/keys-" + tag;
    std::string sums = p.work + "/sums-" + tag;
    std::string transcript = p.work + "/transcript-" + tag;
    std::string sink_file = p.work + "/sink";
    struct stat info {};
    if (stat(transcript.c_str(), &info) != 0) {
        write_file(keys, repeat("2\n7\n3\n6\n", cycles) + "4\nx");
        write_file(sums, repeat("7*6\n", cycles));
        run_piped({p.cubrix}, keys, Input::file, Sink::file, transcript);
    }
    long lines = count_lines(read_file(transcript));
    if (lines != 7 * cycles + 6) {
        fail("the transcript of " + tag + " cycles has " + std::to_string(lines) + " lines");
    }

    std::vector<double> a, b, c, rss;
    for (int i = 0; i < reps; ++i) {
        RunResult r = run_piped({p.cubrix}, keys, input, sink, sink_file);
        a.push_back(r.seconds);
        rss.push_back(r.rss_mib);
        if (i == 0 && sink == Sink::file && read_file(sink_file) != read_file(transcript)) {
            fail("a piped run wrote another transcript");
        }
        b.push_back(run_piped({p.floor_replay, transcript}, keys, input, sink, sink_file).seconds);
        if (input == Input::pipe) {
            c.push_back(run_piped({"/usr/bin/bc", "-q"}, sums, Input::pipe, sink, sink_file).seconds);
        }
    }
    rss_mib = median(rss);
    PipedFigures f;
    f.cubrix_total = median(a);
    f.floor_total = median(b);
    f.cubrix_line = median(a) / static_cast<double>(lines);
    f.floor_line = median(b) / static_cast<double>(lines);
    f.bc_line = c.empty() ? 0 : median(c) / static_cast<double>(cycles);
    return f;
}

void measure_all_piped(const Programs& p)
{
    long small = p.quick ? 2000 : 10000;
    long large = small * 10;
    int small_reps = p.quick ? 3 : 7;
    int large_reps = p.quick ? 1 : 5;
    double rss_whole = 0;
    for (Sink sink : {Sink::null, Sink::file, Sink::pipe}) {
        double rss = 0;
        PipedFigures s = measure_piped(p, small, Input::pipe, sink, small_reps, rss);
        if (sink == Sink::null) {
            rss_whole = rss;
        }
        PipedFigures l = measure_piped(p, large, Input::pipe, sink, large_reps, rss);
        std::string to = std::string(" to ") + sink_name(sink);
        add_ratio("piped " + std::to_string(large) + ", per line" + to, "us", l.cubrix_line * 1e6, l.floor_line * 1e6,
                  3.0);
        add_ratio("piped " + std::to_string(large) + ", per line" + to + ", vs bc", "us", l.cubrix_line * 1e6,
                  l.bc_line * 1e6, 1.5);
        add_info("piped " + std::to_string(large) + ", per cycle" + to, "us",
                 l.cubrix_total / static_cast<double>(large) * 1e6);
        // The floor's own growth shows what the sink adds.
        double growth = l.cubrix_total / s.cubrix_total;
        rows.push_back({"piped " + std::to_string(large) + " / " + std::to_string(small) + " cycles" + to, "x", growth,
                        l.floor_total / s.floor_total, "<= 10.5x", growth <= 10.5, false});
        PipedFigures file = measure_piped(p, large, Input::file, sink, large_reps, rss);
        add_ratio("from a file " + std::to_string(large) + ", per line" + to, "us", file.cubrix_line * 1e6,
                  file.floor_line * 1e6, 2.0);
    }
    rows.push_back({"peak memory of a whole piped run (" + std::to_string(small) + ")", "MiB", rss_whole, std::nullopt,
                    "<= 2 MiB", rss_whole <= 2.0});
}

// 8: the line editor's time per key for a short and a 256-key line, in
// process on the virtual screen (Google Benchmark, repetitions interleaved).
void measure_line_editor(const Programs& p)
{
    std::string out = p.work + "/line_editor.json";
    std::string command = p.line_bench + " --benchmark_repetitions=" + (p.quick ? "3" : "7") +
                          " --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true"
                          " --benchmark_out_format=json --benchmark_out=" +
                          out + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        fail("the line editor benchmark failed");
    }
    std::string json = read_file(out);
    auto per_key = [&](int keys) {
        std::string name = "\"BM_TypedLine/" + std::to_string(keys) + "_median\"";
        std::size_t at = json.find(name);
        if (at == std::string::npos) {
            fail("no " + name + " in the benchmark output");
        }
        at = json.find("\"real_time\":", at);
        return std::stod(json.substr(at + 12)) / static_cast<double>(keys);
    };
    double short_line = per_key(16);
    add_info("line editor, per key of a 64-key line vs 16", "ns", per_key(64), short_line);
    add_ratio("line editor, per key of a 256-key line vs 16", "ns", per_key(256), short_line, 2.0);
}

}  // namespace

int main(int argc, char** argv)
{
    Programs p;
    std::string tools;
    std::string out = "results.json";
    std::string only;  // the sections to run, all when empty
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                fail("missing the value of " + a);
            }
            return argv[++i];
        };
        if (a == "--cubrix") {
            p.cubrix = next();
        } else if (a == "--tools") {
            tools = next();
        } else if (a == "--work") {
            p.work = next();
        } else if (a == "--out") {
            out = next();
        } else if (a == "--quick") {
            p.quick = true;
        } else if (a == "--only") {
            only = "," + next() + ",";
        } else {
            fail("unknown argument " + a);
        }
    }
    if (p.cubrix.empty() || tools.empty() || p.work.empty()) {
        fail("usage: --cubrix PROGRAM --tools DIR --work DIR");
    }
    p.floor_prompt = tools + "/floor_prompt";
    p.floor_replay = tools + "/floor_replay";
    p.line_bench = tools + "/bench_line_editor";
    mkdir(p.work.c_str(), 0755);
    signal(SIGPIPE, SIG_IGN);

    struct Section {
        const char* key;
        const char* name;
        void (*measure)(const Programs&);
    };
    const Section sections[] = {
        {"startup", "start-up", measure_startup},
        {"echo", "key echo", measure_echo},
        {"enter", "Enter to the next prompt", measure_enter},
        {"escape", "lone Esc", measure_escape},
        {"idle", "idle", measure_idle},
        {"piped", "piped runs", measure_all_piped},
        {"line", "line editor", measure_line_editor},
    };
    for (const Section& s : sections) {
        if (!only.empty() && only.find(std::string(",") + s.key + ",") == std::string::npos) {
            continue;
        }
        std::fprintf(stderr, "== %s\n", s.name);
        s.measure(p);
    }

    int cores = static_cast<int>(std::thread::hardware_concurrency());
    print_table(cores);
    write_json(out, cores);
    std::printf("\nresults: %s\n", out.c_str());
    bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return !r.met || *r.met; });
    return all ? 0 : 3;
}
