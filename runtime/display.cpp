#include "runtime/display.h"

#include <charconv>

#include "platform/console.h"
#include "runtime/wrap16.h"

std::int16_t display_flags = 1;
std::int16_t display_column = 1;

namespace {

constexpr std::int16_t to_screen = 1;

// display_column counts on a 16-bit register: it wraps rather than overflows.
std::int16_t advance(std::int16_t column, int amount)
{
    return wrap16(unsigned_bits(column) + unsigned_bits(amount));
}

// Joined one blank at a time, so the spacing stops growing at the join
// limit; once there, further joins would leave it unchanged.
Text blanks(int count)
{
    Text spacing;
    for (int i = 0; i < count && text_length(spacing) < text_join_limit; ++i) {
        text_assign(spacing, text_join(spacing, " "));
    }
    return spacing;
}

}  // namespace

Text integer_text(std::int16_t value)
{
    char digits[8] = {};
    std::to_chars(digits, digits + sizeof digits - 1, value);
    return Text(digits);
}

void display_line(const Text& text)
{
    if ((display_flags & to_screen) != 0) {
        console_write(text.chars());
        console_line_end();
    }
    display_column = 1;
}

void display_integer_line(std::int16_t value)
{
    display_line(integer_text(value));
}

void display_value(std::int16_t value, std::int16_t spacing)
{
    const Text digits = integer_text(value);
    const std::int16_t flags = display_flags;
    if ((flags & to_screen) != 0) {
        console_write(digits.chars());
    }
    display_column = advance(display_column, text_length(digits));
    int count = 0;
    if (spacing >= 0) {
        count = spacing;
        display_column = advance(display_column, spacing);
    } else {
        // Pad up to the target column; computed in int so that -32768 names
        // column 32768 rather than wrapping to a huge count.
        const int target = -static_cast<int>(spacing);
        count = target - display_column;
        display_column = advance(0, target);
    }
    const Text spacing_text = blanks(count);
    if ((flags & to_screen) != 0) {
        console_write(spacing_text.chars());
    }
}
