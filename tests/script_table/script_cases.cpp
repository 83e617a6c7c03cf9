/*
 * Parses the table's line-based text into cases and works out from them what a test sends, expects
 * and runs. A case line opens a case and later lines add to the newest one, until a line that is
 * not understood drops all the cases and leaves a message in the error. script_runs then picks the
 * inputs by whether a case holds anything but sends. Its runs point into the vector of cases,
 * which has to outlive them unchanged.
 */
#include "tests/script_table/script_cases.h"

#include <fstream>
#include <sstream>

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The string of a quoted argument with its escapes taken; false when it is
// not one.
bool unquote(const std::string& argument, std::string& out)
{
    // The size check stops a lone quote from counting as both the opening and the closing one.
    // Quotes further in need no backslash, since only the first and last characters are looked at
    // here.
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') {
        return false;
    }
    const std::string inner = argument.substr(1, argument.size() - 2);
    out.clear();
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\\') {
            out += inner[i];
            continue;
        }
        // A backslash at the very end has nothing to escape, as in "abc\", whose last quote was
        // already taken as the closing one.
        if (++i == inner.size()) {
            return false;
        }
        switch (inner[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'e': out += '\x1b'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            // Both digits must lie inside the quotes. In \x1b, i is 1 at the x, 3 is below the
            // size 4, and 1 * 16 + 11 gives 27; \x1 has size 3 and is refused.
            const int high = i + 2 < inner.size() ? hex_digit(inner[i + 1]) : -1;
            const int low = high >= 0 ? hex_digit(inner[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

bool number(const std::string& argument, int& out)
{
    // At most six digits keep std::stoi within int, so it cannot throw; a sign or a space is
    // refused too.
    if (argument.empty() || argument.size() > 6 || argument.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    out = std::stoi(argument);
    return true;
}

}  // namespace

bool script_case_is_whole(const ScriptCase& script)
{
    // A case with no steps counts as whole and is run with empty input.
    for (const auto& step : script.steps) {
        if (step.kind != ScriptStep::Kind::send) {
            return false;
        }
    }
    return true;
}

std::string script_case_keys(const ScriptCase& script)
{
    std::string keys;
    for (const auto& step : script.steps) {
        if (step.kind == ScriptStep::Kind::send) {
            keys += step.text;
        }
    }
    return keys;
}

std::string script_case_transcript(const ScriptCase& script, const std::string& line_end)
{
    std::string transcript;
    for (const auto& row : script.rows) {
        transcript += row + line_end;
    }
    return transcript;
}

std::vector<ScriptCase> script_cases_parse(const std::string& text, std::string& error)
{
    std::vector<ScriptCase> cases;
    std::istringstream lines(text);
    std::string line;
    int line_number = 0;
    // line_number is captured by reference, so the message carries the line reached at the time of
    // the call.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        return std::vector<ScriptCase>{};
    };
    while (std::getline(lines, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        // Only the first space splits the line, so names and quoted strings may hold more of them.
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "case") {
            if (argument.empty()) {
                return fail("a case without a name");
            }
            // These values stand until a later line changes them: exit code 0, nothing said about
            // the rest, not limited to a file.
            cases.push_back({argument, {}, {}, 0, std::nullopt, false});
            continue;
        }
        if (cases.empty()) {
            return fail("'" + word + "' before the first case");
        }
        ScriptCase& current = cases.back();
        std::string string;
        int value = 0;
        // A known word whose argument does not parse falls through the branches to the error at
        // the end.
        if ((word == "send" || word == "await") && unquote(argument, string)) {
            current.steps.push_back(
                {word == "send" ? ScriptStep::Kind::send : ScriptStep::Kind::await, std::move(string), 0});
        } else if (word == "pause" && number(argument, value)) {
            current.steps.push_back({ScriptStep::Kind::pause, "", value});
        } else if (word == "row" && unquote(argument, string)) {
            current.rows.push_back(std::move(string));
        } else if (word == "rest" && unquote(argument, string)) {
            // A repeated rest or exit line replaces the earlier value, while steps and rows pile
            // up.
            current.rest = std::move(string);
        } else if (word == "from" && argument == "file") {
            current.file_only = true;
        } else if (word == "exit" && number(argument, value)) {
            current.exit_code = value;
        } else {
            return fail("not understood: " + line);
        }
    }
    if (cases.empty()) {
        return fail("no case");
    }
    return cases;
}

std::vector<ScriptCase> script_cases_load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return script_cases_parse(text.str(), error);
}

std::vector<ScriptRun> script_runs(const std::vector<ScriptCase>& cases)
{
    std::vector<ScriptRun> runs;
    for (const auto& script : cases) {
        if (script_case_is_whole(script)) {
            if (!script.file_only) {
                runs.push_back({&script, ScriptInput::pipe});
            }
            runs.push_back({&script, ScriptInput::file});
        } else {
            runs.push_back({&script, ScriptInput::live_pipe});
        }
    }
    return runs;
}

std::string script_run_name(const ScriptRun& run)
{
    switch (run.input) {
    case ScriptInput::pipe: return run.script->name + "FromAPipe";
    case ScriptInput::file: return run.script->name + "FromAFile";
    case ScriptInput::live_pipe: return run.script->name + "OverALivePipe";
    }
    return run.script->name;
}
