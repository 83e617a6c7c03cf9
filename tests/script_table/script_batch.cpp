/*
 * Turns lines of lowercase hexadecimal into byte strings and puts a run's result back into one
 * line of space-separated fields. Scripts and transcripts are handled byte by byte, so line ends
 * and NULs inside them cannot break the line format.
 */
#include "tests/script_table/script_batch.h"

#include <fstream>

namespace {

int nibble(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

std::string hex(const std::string& bytes)
{
    // An empty field would leave the line a value short.
    if (bytes.empty()) {
        return "-";
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char each : bytes) {
        // Where char is signed, a byte such as 0xe9 would otherwise give a negative index.
        const auto byte = static_cast<unsigned char>(each);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}  // namespace

bool script_batch_load(const std::string& path, std::vector<std::string>& scripts)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (file && std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string bytes;
        // An empty line passes and becomes a script of no bytes.
        if (line.size() % 2 != 0) {
            return false;
        }
        for (std::size_t i = 0; i < line.size(); i += 2) {
            const int high = nibble(line[i]);
            const int low = nibble(line[i + 1]);
            if (high < 0 || low < 0) {
                return false;
            }
            bytes += static_cast<char>(high * 16 + low);
        }
        scripts.push_back(bytes);
    }
    // A file that never opened has no end-of-file mark, so it gives false; an empty file gives
    // true and no scripts.
    return file.eof();
}

std::string script_batch_line(std::size_t number, bool from_file, std::optional<int> exit_code,
                              const std::string& transcript, const std::string& rest)
{
    return std::to_string(number) + (from_file ? " file " : " pipe ") +
           (exit_code ? std::to_string(*exit_code) : std::string("none")) + " " + hex(transcript) + " " + hex(rest) +
           "\n";
}
