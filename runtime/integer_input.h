// Prompted integer input: a prompt, one edited line, and a pointer at the
// first character that is not part of a number.
#pragma once

#include <cstdint>

#include "runtime/text.h"

// parse_integer's error for a line that is empty or holds only spaces.
inline constexpr std::int16_t parse_blank = INT16_MIN;

// Writes the prompt, reads a line and returns it as a 16-bit integer (the
// entered number modulo 65536), asking again until the line is a number.
// Returns 0 when the line was ended with Esc.
std::int16_t input_integer(const Text& prompt);

// Reads an optional sign and decimal digits, spaces anywhere. error is 0 for
// a number, parse_blank for a blank line, -k when the sign at position k - 1
// (1-based) has no digit after it, +k for a bad character at position k.
void parse_integer(const Text& line, std::int32_t& value, std::int16_t& error);

// The digit 0 to 9 at a 0-based position, or a negative number when there is
// no digit there.
std::int16_t digit_at(const Text& line, std::int16_t position);

// Draws "[Invalid character]" or "[Missing a number]" with a box-drawn arrow
// under the offending column and sounds the error tones. Nothing for
// parse_blank.
void show_input_error(const Text& prompt, std::int16_t start_column, std::int16_t error);
