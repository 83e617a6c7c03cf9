#include "runtime/line_editor.h"

#include "platform/console.h"
#include "runtime/lifecycle.h"
#include "runtime/tones.h"
#include "runtime/wrap16.h"

#include <utility>

Text recall_line;
std::int16_t input_cancelled = 0;

namespace {

constexpr int first_character = 32;
constexpr int last_character = key_delete_character;  // DEL is typed like any character

// The typed count is a 16-bit counter: it wraps rather than overflows.
std::int16_t add(std::int16_t count, int amount)
{
    return wrap16(unsigned_bits(count) + unsigned_bits(amount));
}

// No key can ever come again: end the line so the shell starts on a fresh
// row, and end the run as a failure without the Ctrl-C ceremony.
[[noreturn]] void end_of_input()
{
    console_line_end();
    end_program(1);
}

int read_key()
{
    const int key = console_read_key();
    if (key == console_end_of_input) {
        end_of_input();
    }
    return key;
}

// True when the echo just written wrapped to the next row. On the bottom
// row the screen scrolls instead and the row number stays, so the line goes
// on. Only the echo's own wrap counts: a resize, or a stop while the screen
// scrolled, may have moved the row since the line began, and the line goes
// on from where the cursor now stands.
bool wrapped(int row_before_echo)
{
    return console_cursor_row() != row_before_echo;
}

// The line's capacity is the greatest length it had, as text_assign keeps
// the buffer when it shrinks; the join then stops storing at 256 for good.
void type(Text& line, std::int16_t& typed, int code)
{
    const char character[2] = {static_cast<char>(code), '\0'};
    text_assign(line, text_join(line, character));
    console_write_char(static_cast<unsigned char>(code));
    typed = add(typed, 1);
}

void erase(Text& line, std::int16_t& typed)
{
    console_move_cursor(console_cursor_column() - 1, console_cursor_row());
    console_clear_to_end_of_row();
    text_assign(line, text_mid(line, 0, add(typed, -2)));
    typed = add(typed, -1);
}

// Copies the previous line's character at the position the cursor reached.
void recall(Text& line, std::int16_t& typed)
{
    const Text taken = text_mid(recall_line, typed, typed);
    text_assign(line, text_join(line, taken));
    console_write(taken.chars());
    typed = add(typed, text_length(taken));
}

Text accept(Text& line)
{
    console_line_end();
    if (text_compare(line, "") != 0) {
        text_assign(recall_line, line);
    }
    return std::move(line);
}

// Back to the column where the input began.
Text cancel(Text& line, std::int16_t typed)
{
    console_move_cursor(console_cursor_column() - typed, console_cursor_row());
    console_clear_to_end_of_row();
    text_assign(line, "");
    input_cancelled = 1;
    return accept(line);
}

// The tone sounds on through the pause until the closing steps silence it.
[[noreturn]] void break_off()
{
    console_tone(notice_hertz);
    console_write("<Ctrl-C>");
    console_line_end();
    console_wait(break_line_ms);
    end_with_notice(1);
}

}  // namespace

Text read_line()
{
    input_cancelled = 0;
    Text line;
    // Echoed and not erased; counts the characters the line could not store.
    std::int16_t typed = 0;
    for (;;) {
        const int key = read_key();
        if (key == key_extended) {
            const int scan = read_key();
            if (scan == scan_left && typed > 0) {
                erase(line, typed);
            } else if (scan == scan_right) {
                const int row_before_echo = console_cursor_row();
                recall(line, typed);
                if (wrapped(row_before_echo)) {
                    return Text();
                }
            }
            continue;
        }
        if (key >= first_character && key <= last_character) {
            const int row_before_echo = console_cursor_row();
            type(line, typed, key);
            if (wrapped(row_before_echo)) {
                return Text();
            }
        } else if (key == key_backspace && typed > 0) {
            erase(line, typed);
        } else if (key == key_enter) {
            return accept(line);
        } else if (key == key_escape) {
            return cancel(line, typed);
        } else if (key == key_ctrl_c) {
            break_off();
        }
    }
}
