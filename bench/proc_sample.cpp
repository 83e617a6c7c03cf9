/*
 * Reads a process's CPU time and context switches from /proc. Both are totals since the process
 * started, so the use over an interval is the difference of two samples.
 */
#include "bench/proc_sample.h"

#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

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
        // The command name stands in parentheses and may itself hold spaces or parentheses, so
        // splitting starts after the last one, at field 3.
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
        // Clock ticks become seconds: 250 ticks at 100 a second give 2.5.
        s.cpu_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Both kinds of switches are added into one count.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            s.switches += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return s;
}
