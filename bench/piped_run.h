// A program run with its standard input from a file, through a pipe or
// directly, and its output to a sink, timed from its start to its end.
#pragma once

#include <string>
#include <vector>

enum class Input { pipe, file };
enum class Sink { null, file, pipe };

const char* sink_name(Sink s);

struct RunResult {
    double seconds = 0;
    double rss_mib = 0;
    // The program's read and write system calls, from /proc/PID/io.
    long read_calls = 0;
    long write_calls = 0;
};

// Runs argv with LC_ALL=C, its standard error to /dev/null; the input
// comes from the file (through a pipe fed by a helper process, or the file
// itself), the output goes to the sink (sink_path for Sink::file). Fails
// the driver when the program does not end with exit code 0.
RunResult run_piped(const std::vector<std::string>& argv, const std::string& input_path, Input input, Sink sink,
                    const std::string& sink_path);
