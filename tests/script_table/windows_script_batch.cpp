// The differential run's scripts given to cubrix.exe under wine: each from
// a pipe whose writer has written it all and closed, and from a file, as
// the script table's test gives its whole scripts. The transcript is
// handed on with its CR LF line ends.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/script_table/script_batch.h"
#include "tests/script_table/windows_script_run.h"

int main(int argc, char** argv)
{
    std::vector<std::string> scripts;
    if (argc != 3 || !script_batch_load(narrow(windows_path(argv[2])), scripts)) {
        std::fprintf(stderr, "usage: windows_script_batch CUBRIX BATCH (a batch of hexadecimal scripts)\n");
        return 2;
    }
    for (std::size_t number = 0; number < scripts.size(); ++number) {
        ScriptCase script;
        script.steps.push_back({ScriptStep::Kind::send, scripts[number], 0});
        for (const bool from_file : {false, true}) {
            const WindowsRun run = run_cubrix(argv[1], script, from_file ? ScriptInput::file : ScriptInput::pipe);
            if (!run.problems.empty()) {
                std::fprintf(stderr, "script %zu: %s", number, run.problems.c_str());
                return 1;
            }
            std::optional<int> code;
            if (run.exit_code) {
                code = static_cast<int>(*run.exit_code);
            }
            std::fputs(script_batch_line(number, from_file, code, run.transcript, run.unread_input).c_str(), stdout);
        }
    }
    return 0;
}
