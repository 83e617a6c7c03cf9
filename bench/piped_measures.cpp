// The figures of piped runs: calculator cycles from a pipe or a file to
// each sink, against the replayed transcript and bc.
#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "bench/fail.h"
#include "bench/files.h"
#include "bench/measures.h"
#include "bench/piped_run.h"
#include "bench/report.h"
#include "bench/statistics.h"

namespace {

std::string repeat(const std::string& s, long count)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        out += s;
    }
    return out;
}

// Counts newline characters, so text after the last newline is not a line.
long count_lines(const std::string& text)
{
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// One setup's medians, except the two call counts, which come from the last repetition. bc_line
// stays 0 when the input is a file, because bc is then not run.
struct PipedFigures {
    double cubrix_line = 0;  // seconds per output line
    double floor_line = 0;
    double bc_line = 0;  // seconds per result line
    double cubrix_total = 0;
    double floor_total = 0;
    double reads_per_cycle = 0;  // cubrix's read and write system calls
    double writes_per_cycle = 0;
};

// 5: N calculator cycles (2, 7, 3, 6: the result 42) through a pipe or
// from a file, to each sink; against the replayed transcript and bc.
PipedFigures measure_piped(const Programs& p, long cycles, Input input, Sink sink, int reps, double& rss_mib)
{
    // The cycle count in the names keeps the small and the large runs' files apart.
    std::string tag = std::to_string(cycles);
    std::string keys = p.work + "/keys-" + tag;
    std::string sums = p.work + "/sums-" + tag;
    std::string transcript = p.work + "/transcript-" + tag;
    std::string sink_file = p.work + "/sink";
    struct stat info {};
    // The transcript stands for all three files: if it exists, the keys and sums are taken to
    // exist too and are reused for the other sinks. Otherwise cubrix itself writes it, in a run
    // whose time is not used.
    if (stat(transcript.c_str(), &info) != 0) {
        // In each cycle 2 opens the calculator and 7, 3, 6 answer its questions. At the end 4
        // closes the program and x is the key it waits for.
        write_file(keys, repeat("2\n7\n3\n6\n", cycles) + "4\nx");
        write_file(sums, repeat("7*6\n", cycles));
        run_piped({p.cubrix}, keys, Input::file, Sink::file, transcript);
    }
    long lines = count_lines(read_file(transcript));
    // A cycle writes 7 lines: 2 for the menu, 4 for the calculator's blank line and questions, 1
    // for the result. The other 6 are the title, the last menu's 2 and the closing 3, so 2000
    // cycles give 14006.
    if (lines != 7 * cycles + 6) {
        fail("the transcript of " + tag + " cycles has " + std::to_string(lines) + " lines");
    }

    std::vector<double> a, b, c, rss;
    PipedFigures f;
    // The programs take turns within each repetition, so a slow drift of the machine's speed
    // touches them all alike.
    for (int i = 0; i < reps; ++i) {
        RunResult r = run_piped({p.cubrix}, keys, input, sink, sink_file);
        a.push_back(r.seconds);
        f.reads_per_cycle = static_cast<double>(r.read_calls) / static_cast<double>(cycles);
        f.writes_per_cycle = static_cast<double>(r.write_calls) / static_cast<double>(cycles);
        rss.push_back(r.rss_mib);
        // Must come before the floor's run, which writes to the same sink file. With the other
        // sinks there is no output left to compare.
        if (i == 0 && sink == Sink::file && read_file(sink_file) != read_file(transcript)) {
            fail("a piped run wrote another transcript");
        }
        b.push_back(run_piped({p.floor_replay, transcript}, keys, input, sink, sink_file).seconds);
        if (input == Input::pipe) {
            c.push_back(run_piped({"/usr/bin/bc", "-q"}, sums, Input::pipe, sink, sink_file).seconds);
        }
    }
    rss_mib = median(rss);
    f.cubrix_total = median(a);
    f.floor_total = median(b);
    f.cubrix_line = median(a) / static_cast<double>(lines);
    f.floor_line = median(b) / static_cast<double>(lines);
    // bc writes one line per sum, so its time is divided by the cycles and not by the transcript's
    // lines.
    f.bc_line = c.empty() ? 0 : median(c) / static_cast<double>(cycles);
    return f;
}

}  // namespace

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
                  l.bc_line * 1e6, 0.8);
        if (sink == Sink::null) {
            // One read per key must stay: nothing past the last key read
            // may leave a pipe. The transcript goes out in blocks.
            const std::string calls = "piped " + std::to_string(large) + ", system calls per cycle" + to;
            add_row({calls + ", reads", "", l.reads_per_cycle, std::nullopt, "<= 8.01", l.reads_per_cycle <= 8.01});
            add_row({calls + ", writes", "", l.writes_per_cycle, std::nullopt, "<= 0.1", l.writes_per_cycle <= 0.1});
        }
        add_info("piped " + std::to_string(large) + ", per cycle" + to, "us",
                 l.cubrix_total / static_cast<double>(large) * 1e6);
        // The floor's own growth shows what the sink adds.
        double growth = l.cubrix_total / s.cubrix_total;
        add_row({"piped " + std::to_string(large) + " / " + std::to_string(small) + " cycles" + to, "x", growth,
                 l.floor_total / s.floor_total, "<= 10.5x", growth <= 10.5, false});
        PipedFigures file = measure_piped(p, large, Input::file, sink, large_reps, rss);
        add_ratio("from a file " + std::to_string(large) + ", per line" + to, "us", file.cubrix_line * 1e6,
                  file.floor_line * 1e6, 2.0);
        // A calculation is a whole cycle of cubrix's dialogue against one
        // result line of bc's, bc reading its sums from a pipe.
        const double per_calculation = 1e6 / static_cast<double>(large);
        add_ratio("piped " + std::to_string(large) + ", per calculation" + to + ", vs bc", "us",
                  l.cubrix_total * per_calculation, l.bc_line * 1e6, 2.0);
        add_ratio("from a file " + std::to_string(large) + ", per calculation" + to + ", vs bc", "us",
                  file.cubrix_total * per_calculation, l.bc_line * 1e6, 2.0);
    }
    add_row({"peak memory of a whole piped run (" + std::to_string(small) + ")", "MiB", rss_whole, std::nullopt,
             "<= 2 MiB", rss_whole <= 2.0});
}
