// The console contract's table (console_contract.txt), read for the drivers
// that run it against a console.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// One piece of what a line sends: characters typed as they are, a key
// pressed by its name, or the input's end.
struct ContractStep {
    enum Kind { typed, key, end_of_input } kind;
    std::string text;  // the characters, or the key's name
};

struct ContractRow {
    int row;
    std::string text;  // UTF-8, trailing blanks left off
};

struct ContractTone {
    int hertz;
    int milliseconds;
};

struct ContractLine {
    std::string behaviour;
    std::vector<ContractStep> sent;
    std::vector<ContractRow> rows;
    std::optional<std::pair<int, int>> cursor;  // column, row
    std::optional<ContractTone> tone;
    bool bell = false;
    std::optional<int> exit_code;

    bool ends_input() const;
    friend void PrintTo(const ContractLine& line, std::ostream* os) { *os << line.behaviour; }
};

// The exit code with which a driver stops a probe that waits for a key no
// line sends.
inline constexpr int contract_run_stopped = 99;

// Every line of the table at the path; a line that cannot be read fails the
// whole table, with the line named.
std::vector<ContractLine> console_contract_read(const std::string& path);

// The bytes an xterm sends for the key of that name (xterm_keys.txt), for
// the drivers whose console reads a terminal; empty when there is none.
std::string xterm_key_bytes(const std::string& path, const std::string& name);
