// Drives the console services from the keyboard, for the pseudo-terminal
// and pipe tests. At start it writes "@C,R", the cursor position it found,
// and a line end. Then every key code read is written as a number and a
// space, except commands, which are '!', a letter, numbers and ';':
//   !w N;    N times 'x' in one write     !p;     "@C,R" of the cursor now
//   !m C,R;  move the cursor              !c;     clear to the end of the row
//   !n N;    N line ends (one without N)  !t;     the box characters 196 217 192
//   !b;      a 440 Hz tone for 100 ms     !e N;   exit with code N
//   !s N N;  the codes N in one write      !r;     a fresh start: the screen
//            cleared row by row, then "@1,1" and a line end from column 1, row 1
// At the end of input it writes "<end>" and exits with code 0. An argument
// is written before "@C,R", each '|' in it as a line end.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tests/platform/console_probe.h"

namespace {

int read_key_or_end()
{
    int key = console_read_key();
    if (key == console_end_of_input) {
        console_write("<end>");
        console_line_end();
        console_exit(0);
    }
    return key;
}

void write_position()
{
    console_write("@" + std::to_string(console_cursor_column()) + "," + std::to_string(console_cursor_row()));
}

// The numbers of a command, up to its ';'.
std::vector<int> read_arguments()
{
    std::vector<int> numbers;
    std::string digits;
    for (;;) {
        int key = read_key_or_end();
        if (key >= '0' && key <= '9') {
            digits += static_cast<char>(key);
            continue;
        }
        if (!digits.empty()) {
            numbers.push_back(std::stoi(digits));
        }
        digits.clear();
        if (key == ';') {
            return numbers;
        }
    }
}

int argument(const std::vector<int>& numbers, std::size_t index)
{
    return index < numbers.size() ? numbers[index] : 0;
}

void run_command(int letter)
{
    auto numbers = read_arguments();
    switch (letter) {
    case 'w': console_write(std::string(static_cast<std::size_t>(argument(numbers, 0)), 'x')); break;
    case 'p': write_position(); break;
    case 'm': console_move_cursor(argument(numbers, 0), argument(numbers, 1)); break;
    case 'c': console_clear_to_end_of_row(); break;
    case 'n':
        for (int ends = std::max(argument(numbers, 0), 1); ends > 0; --ends) {
            console_line_end();
        }
        break;
    case 's': {
        std::string codes;
        for (const int code : numbers) {
            codes += static_cast<char>(code);
        }
        console_write(codes);
        break;
    }
    case 't':
        console_write_char(196);
        console_write_char(217);
        console_write_char(192);
        break;
    case 'b':
        console_tone(440);
        console_wait(100);
        console_speaker_off();
        break;
    case 'r':
        for (int row = 1; row <= default_screen_rows; ++row) {
            console_move_cursor(1, row);
            console_clear_to_end_of_row();
        }
        console_move_cursor(1, 1);
        write_position();
        console_line_end();
        break;
    case 'e': console_exit(static_cast<std::int16_t>(argument(numbers, 0)));
    default: break;
    }
    console_flush();
}

}  // namespace

void console_probe_run(int argc, const char* const* argv)
{
    console_start();
    if (argc > 1) {
        for (const char* c = argv[1]; *c != '\0'; ++c) {
            if (*c == '|') {
                console_line_end();
            } else {
                console_write_char(static_cast<unsigned char>(*c));
            }
        }
    }
    write_position();
    console_line_end();
    for (;;) {
        int key = read_key_or_end();
        if (key == '!') {
            run_command(read_key_or_end());
            continue;
        }
        console_write(std::to_string(key) + " ");
        console_flush();
    }
}
