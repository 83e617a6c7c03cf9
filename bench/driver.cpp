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
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "bench/fail.h"
#include "bench/measures.h"
#include "bench/report.h"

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
    p.floor_prompt_shared = tools + "/floor_prompt_shared";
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
        {"paste", "paste", measure_paste},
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
    return all_targets_met() ? 0 : 3;
}
