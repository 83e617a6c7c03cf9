// A script given to cubrix.exe on the Windows console, as run under wine:
// a whole script from a pipe (the system's own, made by CreatePipe as a
// Windows shell makes them) or from a file, a dialogue over a live pipe.
// For the script table's test and the differential run's batches.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "tests/script_table/script_cases.h"

struct WindowsRun {
    std::string problems;            // what kept the run from being set up or fed, one a line
    std::optional<DWORD> exit_code;  // nothing when it had to be ended
    std::string transcript;
    std::string unread_input;  // what the program left in the pipe or file
    // A dialogue's program had ended by the end of one of its pauses.
    bool ended_in_a_pause = false;
};
// The build's paths are the host's; under wine, wine names them for Windows.
std::wstring windows_path(const std::string& path);
std::string narrow(const std::wstring& wide);

WindowsRun run_cubrix(const std::string& program, const ScriptCase& script, ScriptInput input);
