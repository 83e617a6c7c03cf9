// The cursor's row on an output that cannot move the cursor: a transcript
// in a pipe or a file, or a terminal that knows no escape sequences. The
// row holds what the PC screen shows on it, and what has been sent of it so
// far; sending brings the sent row in line with the screen's using only
// characters, blanks and Backspace, so erased characters that were never
// sent leave no trace at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/screen_text/glyph_encoding.h"

struct PlainRow {
    std::string cells;        // the row's codes up to the last cell written, not cleared since
    std::string sent;         // the codes the output shows on its row
    std::size_t sent_at = 0;  // cells left of the output's cursor
};

// Puts the codes into the cells from the 1-based column on; cells before
// them that were never written are blanks.
void plain_row_put(PlainRow& row, int column, std::string_view codes);
// Clears the row from the 1-based column to its end.
void plain_row_clear_from(PlainRow& row, int column);

// Appends what brings the output's row in line with the screen's row. With
// a cursor column (1-based), the output's cursor is also brought there, as
// a person at a terminal expects; without one (0) it stays behind the text.
void plain_row_send(PlainRow& row, GlyphSet glyphs, int cursor_column, std::string& out);
// The output left the row (the caller writes its line end): a new row
// starts, with nothing on it.
void plain_row_leave(PlainRow& row);
