// The differential run's scripts given to the POSIX build: each from a pipe
// whose writer has written it all and closed, and from a file, as the
// script table's test gives its whole scripts.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/script_table/script_batch.h"
#include "tests/support/pty_session.h"

int main(int argc, char** argv)
{
    std::vector<std::string> scripts;
    if (argc != 3 || !script_batch_load(argv[2], scripts)) {
        std::fprintf(stderr, "usage: posix_script_batch CUBRIX BATCH (a batch of hexadecimal scripts)\n");
        return 2;
    }
    for (std::size_t number = 0; number < scripts.size(); ++number) {
        for (const bool from_file : {false, true}) {
            PipedOptions options;
            options.lang = "C";
            options.input_is_file = from_file;
            const PipedRun run = run_piped(argv[1], scripts[number], options);
            std::optional<int> code;
            if (run.status && run.status->exited) {
                code = run.status->code;
            }
            std::fputs(script_batch_line(number, from_file, code, run.transcript, run.unread_input).c_str(), stdout);
        }
    }
    return 0;
}
