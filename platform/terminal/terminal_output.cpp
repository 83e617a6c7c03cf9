// The standard output stream and the cursor on a terminal, a pipe or a
// file, drawn from the screen model.
#include <string>

#include "platform/console.h"
#include "platform/terminal/posix_output.h"
#include "platform/terminal/terminal_cursor.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_session.h"

using namespace terminal_console;

void console_write(std::string_view chars)
{
    ensure_started();
    // The glyph set must be settled before screen_write turns the codes into output.
    choose_glyphs_when_due(chars);
    const bool row_ended = screen_write(screen, chars, output_hold());
    output_release();
    cursor_sync_wrote(cursor, row_ended);
    // Unlike flush_output, output_flush does not have the screen send its row first, so only what
    // was already released goes out.
    if (row_ended && flush_rule_row_ended(flushing)) {
        output_flush();
    }
}

void console_write_char(unsigned char code)
{
    console_write(std::string_view(reinterpret_cast<const char*>(&code), 1));
}

void console_line_end()
{
    ensure_started();
    // Must come before line_end, while screen.column still tells where the ended row stopped.
    cursor_sync_line_end(cursor, screen.column);
    line_end();
    if (flush_rule_row_ended(flushing)) {
        output_flush();
    }
}

void console_flush()
{
    ensure_started();
    if (flush_rule_asked(flushing)) {
        flush_output();
    }
}

int console_cursor_column()
{
    ensure_started();
    // An exact column needs no wait; otherwise reading the answer can take up to
    // cursor_query_timeout_ms.
    if (!cursor.column_exact) {
        take_pending_answer();
    }
    return screen.column;
}

int console_cursor_row()
{
    ensure_started();
    take_pending_answer();
    return screen.row;
}

void console_move_cursor(int column, int row)
{
    ensure_started();
    // The start's answer also places the tracked cursor, so settling it after the move would
    // overwrite the new position.
    take_pending_answer();
    screen_move_cursor(screen, column, row, output_hold());
    output_release();
}

void console_clear_to_end_of_row()
{
    ensure_started();
    screen_clear_to_end_of_row(screen, output_hold());
    output_release();
}
