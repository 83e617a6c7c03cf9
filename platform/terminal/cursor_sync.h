// Where the terminal's cursor stands, against the cursor the screen model
// tracks. The start's position query is answered while the title and the
// first prompt go out: the cursor is tracked from column 1 of row 1
// meanwhile, and the answer, where it stood before them, is added when a
// position is first needed. After the first line end the column is exact;
// the terminal itself wrapped the start's row wherever it ran past the last
// column. A resize or a continue asks again, between keys, unless the
// terminal has once let a query go unanswered: one that did is taken to
// have no answer, and each question would cost the whole wait. Nothing here
// touches a file descriptor: the console sends the queries and reads the
// answers.
#pragma once

struct CursorSync {
    bool answer_pending = false;  // the start's query is not answered yet
    bool column_exact = false;    // a row has ended since the start
    int start_row_cells = 0;      // cells written on the start's row before its first line end
    bool resync_due = false;      // the terminal is to be asked again
    bool answers = true;          // no query has gone unanswered in this run
};

// Where the cursor is placed once the start's query is settled, and
// whether the row still has to end: the last character stands in the last
// column, and the wrap that the PC screen makes at once is still to be made.
struct CursorPlacement {
    int column;
    int row;
    bool wrap_due;
};

// Text was written; row_ended when it ended a row (a line end or a wrap).
void cursor_sync_wrote(CursorSync& sync, bool row_ended);
// A line end is written with the tracked cursor in the column.
void cursor_sync_line_end(CursorSync& sync, int column);

// The answer (1-based row and column) to the start's query, with the
// tracked cursor and the screen's size.
CursorPlacement cursor_sync_answered(const CursorSync& sync, int answer_row, int answer_column, int column, int row,
                                     int columns, int rows);
// No answer came: the cursor is taken to have started in column 1 of the
// bottom row, where a shell's prompt most often leaves it; cursor moves are
// relative, so a wrong row only shifts the reported row.
CursorPlacement cursor_sync_unanswered(int column, int rows);
// A query, the start's or a later one, went unanswered: the terminal is not
// asked again in this run, and the tracked cursor stands.
void cursor_sync_no_answer(CursorSync& sync);

// A resize: the position is asked for again when keys come from the
// terminal. A continue: when both ends are the terminal.
void cursor_sync_resized(CursorSync& sync, bool keyboard_is_terminal);
void cursor_sync_resumed(CursorSync& sync, bool keyboard_is_terminal, bool screen_is_terminal);
// True, once, when the position is to be asked for again and can be now;
// never once the terminal has not answered.
bool cursor_sync_take_resync(CursorSync& sync, bool can_ask);
