#include "bench/piped_run.h"

#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/fail.h"
#include "bench/statistics.h"
#include "tests/support/child_process.h"

namespace {

// A pipe between the program and a helper process, or the run fails.
Pipe open_helper_pipe()
{
    Pipe ends;
    if (!open_pipe(ends)) {
        fail("pipe");
    }
    return ends;
}

// A helper process that writes the file into a pipe and ends; gives the
// pipe's read end, the program's input.
int start_feeder(const std::string& input_path, pid_t& feeder)
{
    Pipe ends = open_helper_pipe();
    feeder = fork();
    if (feeder == 0) {
        close(ends.read);
        int file = open(input_path.c_str(), O_RDONLY);
        static char block[65536];
        ssize_t got = 0;
        while ((got = read(file, block, sizeof block)) > 0) {
            if (!write_all(ends.write, std::string_view(block, static_cast<std::size_t>(got)))) {
                _exit(0);
            }
        }
        _exit(0);
    }
    close_fd(ends.write);
    return ends.read;
}

// A helper process that reads a pipe to its end and throws it away; gives
// the pipe's write end, the program's output.
int start_drainer(int in_fd, pid_t& drainer)
{
    Pipe ends = open_helper_pipe();
    drainer = fork();
    if (drainer == 0) {
        close(ends.write);
        close(in_fd);
        static char block[65536];
        while (read(ends.read, block, sizeof block) > 0) {
        }
        _exit(0);
    }
    close_fd(ends.read);
    return ends.write;
}

// The sink that is a file: /dev/null, or sink_path made afresh.
int open_sink_file(Sink sink, const std::string& sink_path)
{
    return open(sink == Sink::null ? "/dev/null" : sink_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

const char* sink_name(Sink s)
{
    return s == Sink::null ? "/dev/null" : s == Sink::file ? "a file" : "a pipe";
}

namespace {

// The read and write system calls a process made, from the "syscr" and
// "syscw" lines of /proc/PID/io.
void system_calls(pid_t pid, long& reads, long& writes)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long value = 0;
    while (io >> name >> value) {
        if (name == "syscr:") {
            reads = value;
        } else if (name == "syscw:") {
            writes = value;
        }
    }
}

}  // namespace

RunResult run_piped(const std::vector<std::string>& argv, const std::string& input_path, Input input, Sink sink,
                    const std::string& sink_path)
{
    // Made once, outside the timed part.
    static const std::vector<std::string> environment = environment_with({"LC_ALL=C"});
    pid_t feeder = -1;
    const int in_fd =
        input == Input::pipe ? start_feeder(input_path, feeder) : open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
    pid_t drainer = -1;
    const int out_fd = sink == Sink::pipe ? start_drainer(in_fd, drainer) : open_sink_file(sink, sink_path);
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (in_fd < 0 || out_fd < 0 || null_fd < 0) {
        fail("cannot open the input or the sink");
    }

    ChildSetup setup{argv, environment};
    setup.input = in_fd;
    setup.output = out_fd;
    setup.errors = null_fd;
    double start = now_s();
    const pid_t child = spawn_child(setup);
    if (child < 0) {
        fail("fork failed");
    }
    // Ended but not reaped yet, the program still shows its counts.
    siginfo_t ended{};
    waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
    const double seconds = now_s() - start;
    long read_calls = 0;
    long write_calls = 0;
    system_calls(child, read_calls, write_calls);
    rusage usage{};
    const int status = reap_child(child, &usage);
    RunResult r{seconds, static_cast<double>(usage.ru_maxrss) / 1024.0, read_calls, write_calls};
    close(in_fd);
    close(out_fd);
    close(null_fd);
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
