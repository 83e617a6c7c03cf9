// What /proc tells of a running process's use of the machine.
#pragma once

#include <sys/types.h>

struct ProcSample {
    double cpu_s = 0;
    long switches = 0;  // voluntary and involuntary context switches
};

ProcSample sample_proc(pid_t pid);
