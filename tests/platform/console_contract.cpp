/*
 * Reads the table of console behaviours into ContractLine records, and looks up the bytes of a
 * named key in a second table. console_contract_read cuts a line at '|' into a behaviour, what is
 * sent and what is checked; read_sent turns the second field into steps, and read_check stores one
 * expectation for each part of the third. What is malformed is reported by an exception, so a
 * caller gets the whole table or none of it. Nothing is kept between calls: each opens its file
 * anew.
 */
#include "tests/platform/console_contract.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    // Text of blanks alone has no first character to start from; substr would throw on npos.
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // The rest after the last separator is a part too, even when empty: "a||b" gives three parts,
    // and an empty text gives one.
    parts.push_back(text.substr(from));
    return parts;
}

std::vector<ContractStep> read_sent(const std::string& text)
{
    std::vector<ContractStep> steps;
    std::string typed;
    std::string::size_type at = 0;
    while (at < text.size()) {
        // A '<' with no '>' after it is an ordinary character to type.
        const auto close = text[at] == '<' ? text.find('>', at) : std::string::npos;
        if (close == std::string::npos) {
            typed += text[at++];
            continue;
        }
        // Characters gathered so far go in before the key, which keeps the order: "ab<Enter>c"
        // becomes typed "ab", key "Enter", typed "c".
        if (!typed.empty()) {
            steps.push_back({ContractStep::typed, typed});
            typed.clear();
        }
        const std::string name = text.substr(at + 1, close - at - 1);
        steps.push_back({name == "end" ? ContractStep::end_of_input : ContractStep::key, name});
        at = close + 1;
    }
    if (!typed.empty()) {
        steps.push_back({ContractStep::typed, typed});
    }
    return steps;
}

// {c*N} is N times c.
std::string expand(const std::string& text)
{
    std::string out;
    std::string::size_type at = 0;
    while (at < text.size()) {
        const auto close = text[at] == '{' ? text.find('}', at) : std::string::npos;
        const auto star = close == std::string::npos ? close : text.find('*', at);
        // Without a '*' between the braces the '{' stands for itself, and the scan goes on with
        // the next character.
        if (star == std::string::npos || star > close) {
            out += text[at++];
            continue;
        }
        const std::string unit = text.substr(at + 1, star - at - 1);
        // The unit may be longer than one character: "{ab*2}x" gives "ababx". A count of zero or
        // less gives nothing.
        for (int count = std::stoi(text.substr(star + 1, close - star - 1)); count > 0; --count) {
            out += unit;
        }
        at = close + 1;
    }
    return out;
}

std::pair<int, int> read_pair(const std::string& text, char separator)
{
    const auto parts = split(text, separator);
    if (parts.size() != 2) {
        throw std::invalid_argument("not a pair: " + text);
    }
    return {std::stoi(parts[0]), std::stoi(parts[1])};
}

void read_check(ContractLine& line, const std::string& check)
{
    if (check == "bell") {
        line.bell = true;
        return;
    }
    // Only the first '=' divides, so the text of a row may hold more of them: "3=a=b" expects
    // "a=b" on row 3.
    const auto equals = check.find('=');
    if (equals == std::string::npos) {
        throw std::invalid_argument("not a check: " + check);
    }
    const std::string name = check.substr(0, equals);
    const std::string value = check.substr(equals + 1);
    if (name == "cursor") {
        line.cursor = read_pair(value, ',');
    } else if (name == "tone") {
        const auto [hertz, milliseconds] = read_pair(value, '/');
        line.tone = ContractTone{hertz, milliseconds};
    } else if (name == "exit") {
        line.exit_code = std::stoi(value);
    } else {
        // Any other name must be a row number; std::stoi throws on a misspelled one.
        std::string text = expand(value);
        // Blanks can come out of expand at the end, as in "ab{ *3}". For a row of blanks npos + 1
        // is 0, and the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        line.rows.push_back({std::stoi(name), text});
    }
}

}  // namespace

bool ContractLine::ends_input() const
{
    for (const auto& step : sent) {
        if (step.kind == ContractStep::end_of_input) {
            return true;
        }
    }
    return false;
}

std::vector<ContractLine> console_contract_read(const std::string& path)
{
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<ContractLine> lines;
    std::string text;
    while (std::getline(file, text)) {
        if (trimmed(text).empty() || trimmed(text)[0] == '#') {
            continue;
        }
        const auto fields = split(text, '|');
        if (fields.size() != 3) {
            throw std::runtime_error("not three fields: " + text);
        }
        ContractLine line;
        line.behaviour = trimmed(fields[0]);
        line.sent = read_sent(trimmed(fields[1]));
        try {
            for (const auto& check : split(fields[2], ';')) {
                // Empty parts are passed over, so a ';' may end the field.
                if (!trimmed(check).empty()) {
                    read_check(line, trimmed(check));
                }
            }
        } catch (const std::exception& error) {
            // The message of a failed number conversion does not tell where it came from, so the
            // behaviour is put in front.
            throw std::runtime_error(line.behaviour + ": " + error.what());
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// Takes the first line whose first word is the name and decodes its second word, so "\e[A" becomes
// ESC, '[' and 'A'. A file that cannot be opened reads as one without the key.
std::string xterm_key_bytes(const std::string& path, const std::string& name)
{
    std::ifstream file(path);
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream fields(text);
        std::string key;
        std::string escaped;
        if (!(fields >> key >> escaped) || key != name) {
            continue;
        }
        std::string bytes;
        for (std::string::size_type at = 0; at < escaped.size(); ++at) {
            // A backslash at the very end has nothing to escape and is copied.
            if (escaped[at] != '\\' || at + 1 == escaped.size()) {
                bytes += escaped[at];
                continue;
            }
            const char kind = escaped[++at];
            // Here at is on the 'x', and two more characters must follow: "\x7f" gives the byte
            // 127.
            if (kind == 'x' && at + 2 < escaped.size()) {
                bytes += static_cast<char>(std::stoi(escaped.substr(at + 1, 2), nullptr, 16));
                at += 2;
            } else {
                // Any other escaped character stands for itself, which is how a backslash is
                // written.
                bytes += kind == 'e' ? '\x1b' : kind == 'r' ? '\r' : kind == 't' ? '\t' : kind;
            }
        }
        return bytes;
    }
    return {};
}
