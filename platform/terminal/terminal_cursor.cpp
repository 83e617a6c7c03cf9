/*
 * Settles where the cursor stands by asking the terminal. The query goes out with the pending
 * output; the answer is read later through the key input and placed on the shared screen.
 */
#include "platform/terminal/terminal_cursor.h"

#include "platform/terminal/cursor_report.h"
#include "platform/terminal/posix_key_input.h"
#include "platform/terminal/posix_output.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_streams.h"

namespace terminal_console {

CursorSync cursor;

namespace {

void place_cursor(CursorPlacement placement)
{
    screen_place_cursor(screen, placement.column, placement.row);
    if (placement.wrap_due) {
        // A wrap still due is settled with a line end, sent at once.
        line_end();
        flush_output();
    }
}

}  // namespace

void send_cursor_query()
{
    output_hold() += cursor_position_query;
    output_release();
    flush_output();
}

void take_pending_answer()
{
    if (!cursor.answer_pending) {
        return;
    }
    // Cleared before the wait, so a nested call, such as output_lost makes when a flush in here
    // fails, returns at once.
    cursor.answer_pending = false;
    int row = 0;
    int column = 0;
    if (key_input_take_cursor_report(cursor_query_timeout_ms, row, column)) {
        place_cursor(cursor_sync_answered(cursor, row, column, screen.column, screen.row, screen.columns, screen.rows));
    } else {
        cursor_sync_no_answer(cursor);
        place_cursor(cursor_sync_unanswered(screen.column, screen.rows));
    }
}

}  // namespace terminal_console
