#include "runtime/line_editor.h"

#include "platform/console.h"
#include "runtime/lifecycle.h"

#include <utility>

Text recall_line;
std::int16_t input_cancelled = 0;

namespace {

constexpr int first_character = 32;
constexpr int last_character = 127;  // DEL is typed like any character
constexpr int break_tone_hertz = 1000;
constexpr int break_pause_ms = 100;

// The state of one read_line call.
struct Edit {
    Text line;                // grown with text_join; its capacity is the
                              // greatest length it had, which caps it at 256
    std::int16_t typed = 0;   // echoed and not erased, stored or not
    int start_row = 0;
};

std::int16_t add(std::int16_t count, int amount)
{
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(count) + static_cast<unsigned>(amount)));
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

// True when the echo wrapped to the next row. On the bottom row the screen
// scrolls instead and the row number stays, so the line goes on.
bool left_start_row(const Edit& edit)
{
    return console_cursor_row() != edit.start_row;
}

void type(Edit& edit, int code)
{
    const char character[2] = {static_cast<char>(code), '\0'};
    text_assign(edit.line, text_join(edit.line, character));
    console_write_char(static_cast<unsigned char>(code));
    edit.typed = add(edit.typed, 1);
}

void erase(Edit& edit)
{
    console_move_cursor(console_cursor_column() - 1, console_cursor_row());
    console_clear_to_end_of_row();
    text_assign(edit.line, text_mid(edit.line, 0, add(edit.typed, -2)));
    edit.typed = add(edit.typed, -1);
}

// Copies the previous line's character at the position the cursor reached.
void recall(Edit& edit)
{
    const Text taken = text_mid(recall_line, edit.typed, edit.typed);
    text_assign(edit.line, text_join(edit.line, taken));
    console_write(taken.chars());
    edit.typed = add(edit.typed, text_length(taken));
}

Text accept(Edit& edit)
{
    console_line_end();
    if (text_compare(edit.line, "") != 0) {
        text_assign(recall_line, edit.line);
    }
    return std::move(edit.line);
}

Text cancel(Edit& edit)
{
    console_move_cursor(console_cursor_column() - edit.typed, console_cursor_row());
    console_clear_to_end_of_row();
    text_assign(edit.line, "");
    input_cancelled = 1;
    return accept(edit);
}

// The tone sounds on through the pause until the closing steps silence it.
[[noreturn]] void break_off()
{
    console_tone(break_tone_hertz);
    console_write("<Ctrl-C>");
    console_line_end();
    console_wait(break_pause_ms);
    end_with_notice(1);
}

}  // namespace

Text read_line()
{
    input_cancelled = 0;
    Edit edit;
    edit.start_row = console_cursor_row();
    for (;;) {
        const int key = read_key();
        if (key == key_extended) {
            const int scan = read_key();
            if (scan == scan_left && edit.typed > 0) {
                erase(edit);
            } else if (scan == scan_right) {
                recall(edit);
                if (left_start_row(edit)) {
                    return Text();
                }
            }
            continue;
        }
        if (key >= first_character && key <= last_character) {
            type(edit, key);
            if (left_start_row(edit)) {
                return Text();
            }
        } else if (key == key_backspace && edit.typed > 0) {
            erase(edit);
        } else if (key == key_enter) {
            return accept(edit);
        } else if (key == key_escape) {
            return cancel(edit);
        } else if (key == key_ctrl_c) {
            break_off();
        }
    }
}
