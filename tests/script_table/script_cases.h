// The table of scripts and their transcripts that every console's test
// reads (script_cases.txt beside this file), so that the cases are written
// once and each console is held to the same transcripts.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// One step of feeding a script: bytes to send, a text to wait for in the
// transcript, or a pause in milliseconds.
struct ScriptStep {
    enum class Kind : unsigned char { send, await, pause };
    Kind kind = Kind::send;
    std::string text;
    int milliseconds = 0;
};

struct ScriptCase {
    std::string name;
    std::vector<ScriptStep> steps;
    std::vector<std::string> rows;  // the transcript, row by row
    int exit_code = 0;
    // What the next reader of a whole script's pipe or file gets, when the
    // case says.
    std::optional<std::string> rest;
    // A whole script run from a file alone: from a pipe the consoles differ.
    bool file_only = false;
};

// True when the script is its bytes alone, sent at once: it is run from a
// pipe and from a file. Otherwise it is a dialogue over a live pipe.
bool script_case_is_whole(const ScriptCase& script);
// Every byte the case sends, in order.
std::string script_case_keys(const ScriptCase& script);
// The transcript with line_end after each row.
std::string script_case_transcript(const ScriptCase& script, const std::string& line_end);

// The cases of the table's text; an error names the line it stopped at.
std::vector<ScriptCase> script_cases_parse(const std::string& text, std::string& error);
// The same from the table's file; an error when it cannot be read.
std::vector<ScriptCase> script_cases_load(const std::string& path, std::string& error);

// How a console's test feeds a case: a whole script from a pipe and from a
// file, a dialogue over a live pipe.
enum class ScriptInput : unsigned char { pipe, file, live_pipe };

struct ScriptRun {
    const ScriptCase* script;
    ScriptInput input;
    friend void PrintTo(const ScriptRun& run, std::ostream* os) { *os << run.script->name; }
};

// Every run of the cases, each whole script twice.
std::vector<ScriptRun> script_runs(const std::vector<ScriptCase>& cases);
// The run's test name: the case's name and its input ("FromAPipe",
// "FromAFile", "OverALivePipe").
std::string script_run_name(const ScriptRun& run);
