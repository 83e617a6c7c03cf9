/*
 * Asks for a number on the console until a line parses, then reduces it to 16 bits. Each pass
 * writes the prompt, takes one edited line and hands it to the parser, whose single error code
 * decides whether to ask again and, by its sign and size, picks the message and places the
 * pointer. The error display relies on the cursor standing on the row just below the entered line.
 */
#include "runtime/integer_input.h"

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "runtime/line_editor.h"
#include "runtime/tones.h"
#include "runtime/wrap16.h"

namespace {

constexpr unsigned char box_horizontal = 196;
constexpr unsigned char box_corner_up_left = 217;
constexpr unsigned char box_corner_up_right = 192;
// From this column on the message stands left of the corner, so that it
// stays on an 80-column row.
constexpr int pointer_turn_column = 40;

std::int16_t position_error(int position)
{
    return static_cast<std::int16_t>(position);
}

}  // namespace

std::int16_t input_integer(const Text& prompt)
{
    for (;;) {
        // Taken before the prompt moves the cursor, and 0-based, so that adding the prompt's
        // length and a 1-based error position gives a 1-based column: 0 + 3 + 3 = 6 for "12x"
        // after a three-character prompt at the left edge.
        const auto start_column = static_cast<std::int16_t>(console_cursor_column() - 1);
        console_write(prompt.chars());
        console_flush();
        const Text line = read_line();
        if (input_cancelled != 0) {
            return 0;
        }
        std::int32_t value = 0;
        std::int16_t error = 0;
        parse_integer(line, value, error);
        if (error == 0) {
            // 40000 comes back as -25536, and 65537 as 1.
            return wrap16(unsigned_bits(value));
        }
        show_input_error(prompt, start_column, error);
    }
}

void parse_integer(const Text& line, std::int32_t& value, std::int16_t& error)
{
    value = 0;
    const int length = text_length(line);
    const char* chars = line.chars();
    int i = 0;
    while (i < length && chars[i] == ' ') {
        ++i;
    }
    if (i == length) {
        error = parse_blank;
        return;
    }
    bool negative = false;
    if (chars[i] == '+') {
        ++i;
    } else if (chars[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == length) {
        error = position_error(-(i + 1));
        return;
    }
    // Modulo 2^32, as the entered number is taken modulo 65536 in the end.
    std::uint32_t accumulated = 0;
    bool digit_seen = false;
    for (int j = i; j < length; ++j) {
        // Spaces between digits drop out, so "1 2" reads as 12; a second sign is a bad character,
        // so "+-5" stops with error 2.
        if (chars[j] == ' ') {
            continue;
        }
        const std::int16_t digit = digit_at(line, static_cast<std::int16_t>(j));
        if (digit < 0) {
            value = static_cast<std::int32_t>(accumulated);
            error = position_error(j + 1);
            return;
        }
        accumulated = accumulated * 10u + static_cast<std::uint32_t>(digit);
        digit_seen = true;
    }
    if (negative) {
        accumulated = 0u - accumulated;
    }
    value = static_cast<std::int32_t>(accumulated);
    // A sign with only spaces after it gets here without a digit: "- " gives -2, as a bare "-"
    // does above.
    error = digit_seen ? std::int16_t{0} : position_error(-(i + 1));
}

std::int16_t digit_at(const Text& line, std::int16_t position)
{
    if (position < 0 || position >= text_length(line)) {
        return -1;
    }
    const auto code = static_cast<unsigned char>(text_slice(line, position, position)[0]);
    if (code > '9') {
        return -1;
    }
    // Characters below '0' come out negative, '+' as -5, so callers test for less than 0, not for
    // -1.
    return static_cast<std::int16_t>(code - '0');
}

void show_input_error(const Text& prompt, std::int16_t start_column, std::int16_t error)
{
    if (error == parse_blank) {
        return;
    }
    console_tone(entry_error_high_hertz);
    const char* message = error < 0 ? "[Missing a number]" : "[Invalid character]";
    const int width = static_cast<int>(std::strlen(message)) + 2;
    // The column of the offending character, when the prompt and the line
    // shared one row; int, so no prompt length can overflow it.
    const int error_column = text_length(prompt) + std::abs(static_cast<int>(error)) + start_column;
    // read_line ended the line: the cursor is at the start of the row below.
    const int row = console_cursor_row();
    if (error_column >= pointer_turn_column) {
        // Message and two lines fill width columns, so the corner lands on error_column itself:
        // for column 40, 19 + 2 characters take columns 19 to 39.
        console_move_cursor(error_column - width, row);
        console_write(message);
        console_write_char(box_horizontal);
        console_write_char(box_horizontal);
        console_write_char(box_corner_up_left);
    } else {
        console_move_cursor(error_column, row);
        console_write_char(box_corner_up_right);
        console_write_char(box_horizontal);
        console_write_char(box_horizontal);
        console_write(message);
    }
    console_line_end();
    // Leaves an empty row between the message and the repeated prompt.
    console_line_end();
    console_wait(entry_error_high_ms);
    console_tone(entry_error_low_hertz);
    console_wait(entry_error_low_ms);
    console_speaker_off();
}
