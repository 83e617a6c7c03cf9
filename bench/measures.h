// The benchmark's sections: each measures its figures and adds them to the
// report.
#pragma once

#include <string>

struct Programs {
    std::string cubrix;
    std::string floor_prompt;
    std::string floor_prompt_shared;
    std::string floor_replay;
    std::string line_bench;
    std::string work;
    bool quick = false;
};

// In an 80 x 25 pseudo-terminal.
void measure_startup(const Programs& p);
void measure_echo(const Programs& p);
void measure_enter(const Programs& p);
void measure_escape(const Programs& p);
void measure_idle(const Programs& p);
void measure_paste(const Programs& p);

// Through pipes and files.
void measure_all_piped(const Programs& p);

// In process, through Google Benchmark.
void measure_line_editor(const Programs& p);
