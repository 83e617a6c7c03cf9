/*
 * Reconciles a cursor tracked from column 1 of row 1 with the position the terminal reports.
 * Writes and line ends update the shared state first, since column_exact decides how the answer is
 * read. Separately, a resize or continue marks a resync due, which is handed out once and only
 * while queries get answers.
 */
#include "platform/terminal/cursor_sync.h"

#include <algorithm>

void cursor_sync_wrote(CursorSync& sync, bool row_ended)
{
    sync.column_exact |= row_ended;
}

void cursor_sync_line_end(CursorSync& sync, int column)
{
    // Must run before cursor_sync_wrote reports this row's end, which would set column_exact and
    // leave the cells unrecorded.
    if (!sync.column_exact) {
        sync.start_row_cells = column - 1;
    }
    sync.column_exact = true;
}

CursorPlacement cursor_sync_answered(const CursorSync& sync, int answer_row, int answer_column, int column, int row,
                                     int columns, int rows)
{
    // From the start of the start's row to the last cell written on it.
    const int cells = answer_column - 1 + (sync.column_exact ? sync.start_row_cells : column - 1);
    // With 80 columns, an answer in column 75 and 9 cells written give 83 cells: one wrap, column
    // 4.
    const int wraps = cells > 0 ? (cells - 1) / columns : 0;
    if (sync.column_exact) {
        return {column, std::min(answer_row + wraps + row - 1, rows), false};
    }
    if (cells > 0 && cells % columns == 0) {
        return {columns, std::min(answer_row + wraps, rows), true};
    }
    return {cells % columns + 1, std::min(answer_row + wraps, rows), false};
}

CursorPlacement cursor_sync_unanswered(int column, int rows)
{
    return {column, rows, false};
}

void cursor_sync_no_answer(CursorSync& sync)
{
    sync.answers = false;
    sync.resync_due = false;
}

void cursor_sync_resized(CursorSync& sync, bool keyboard_is_terminal)
{
    sync.resync_due = keyboard_is_terminal;
}

void cursor_sync_resumed(CursorSync& sync, bool keyboard_is_terminal, bool screen_is_terminal)
{
    sync.resync_due = keyboard_is_terminal && screen_is_terminal;
}

bool cursor_sync_take_resync(CursorSync& sync, bool can_ask)
{
    if (!sync.resync_due || !can_ask || !sync.answers) {
        return false;
    }
    sync.resync_due = false;
    return true;
}
