// The differential run's batches: scripts, one a line in hexadecimal, given
// to one console's cubrix from a pipe and from a file; each run's result a
// line: the script's number, "pipe" or "file", the exit code ("none" when
// it had to be ended), the transcript and what the next reader got, both
// in hexadecimal ("-" when empty). tests/script_table/differential_run.py
// writes the batches and compares the consoles' results.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The batch file's scripts; false when it cannot be read or is not
// hexadecimal.
bool script_batch_load(const std::string& path, std::vector<std::string>& scripts);
std::string script_batch_line(std::size_t number, bool from_file, std::optional<int> exit_code,
                              const std::string& transcript, const std::string& rest);
