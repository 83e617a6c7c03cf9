// Display output: lines and values written to the standard output stream,
// with the spacing rule that lines values up in columns.
#pragma once

#include <cstdint>

#include "runtime/text.h"

// Bit 0: write to the screen. Bit 1 (a copy to a file channel) is never set.
// Kept as the display operations define it; only the tests change it.
extern std::int16_t display_flags;
// The column in which the next displayed character stands, counted by the
// display operations alone: 1 after every display_line.
extern std::int16_t display_column;

// The value in base 10, a minus sign in front when negative: "0", "-32768".
Text integer_text(std::int16_t value);

// Writes the text and a line end, then flushes.
void display_line(const Text& text);
void display_integer_line(std::int16_t value);
// Writes the value and then blanks: `spacing` of them when it is 0 or more,
// else as many as bring the next character to column -spacing. No line end.
// The negative spacing is kept as the operation defines it; only tests use it.
void display_value(std::int16_t value, std::int16_t spacing);
