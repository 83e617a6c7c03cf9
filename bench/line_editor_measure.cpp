// The line editor's figures, from its in-process Google Benchmark.
#include <cstdlib>
#include <string>

#include "bench/fail.h"
#include "bench/files.h"
#include "bench/measures.h"
#include "bench/report.h"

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
