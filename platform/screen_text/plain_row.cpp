/*
 * Keeps two copies of one row, the text wanted and the text already shown, and turns their
 * difference into characters, blanks and Backspaces. Puts and clears change only the wanted text,
 * so a send pays once for whatever changed since the last one. The send rewrites from the first
 * difference on, then sets the shown text and the cursor offset to match the bytes it appended;
 * the next send relies on both.
 */
#include "platform/screen_text/plain_row.h"

#include <algorithm>

namespace {

constexpr char backspace = '\b';

void send_codes(const std::string& codes, std::size_t from, std::size_t to, GlyphSet glyphs, std::string& out)
{
    append_glyphs(out, std::string_view(codes).substr(from, to - from), glyphs);
}

// Brings the output's cursor to the cell: back with Backspace, on by
// writing again what the output shows there, and blanks past its text.
void move_to(PlainRow& row, std::size_t cell, GlyphSet glyphs, std::string& out)
{
    if (cell < row.sent_at) {
        out.append(row.sent_at - cell, backspace);
    } else if (cell > row.sent_at) {
        const std::size_t shown = std::min(cell, row.sent.size());
        send_codes(row.sent, std::min(row.sent_at, shown), shown, glyphs, out);
        if (cell > row.sent.size()) {
            out.append(cell - row.sent.size(), ' ');
            row.sent.append(cell - row.sent.size(), ' ');
        }
    }
    row.sent_at = cell;
}

}  // namespace

void plain_row_put(PlainRow& row, int column, std::string_view codes)
{
    const auto cell = static_cast<std::size_t>(std::max(column, 1) - 1);
    if (cell == row.cells.size()) {
        row.cells.append(codes);
        return;
    }
    // With "AB" held, a put of "X" in column 5 first widens the row to five cells, giving "AB",
    // two blanks and "X".
    if (row.cells.size() < cell + codes.size()) {
        row.cells.resize(cell + codes.size(), ' ');
    }
    row.cells.replace(cell, codes.size(), codes);
}

void plain_row_clear_from(PlainRow& row, int column)
{
    const auto cell = static_cast<std::size_t>(std::max(column, 1) - 1);
    if (row.cells.size() > cell) {
        row.cells.resize(cell);
    }
}

void plain_row_send(PlainRow& row, GlyphSet glyphs, int cursor_column, std::string& out)
{
    const std::string& want = row.cells;
    std::size_t first = 0;
    while (first < want.size() && first < row.sent.size() && row.sent[first] == want[first]) {
        ++first;
    }
    // Characters the output shows past the end of the screen's text.
    const bool stale = row.sent.find_first_not_of(' ', want.size()) != std::string::npos;
    if (first < want.size() || stale) {
        move_to(row, first, glyphs, out);
        send_codes(want, first, want.size(), glyphs, out);
        // For "AB" wanted over a shown "ABCD", two Backspaces, two blanks and two more Backspaces
        // go out. The blanks stay recorded in sent because the output still holds them, but they
        // do not count as stale, so the next send adds nothing.
        std::size_t past = row.sent.size() > want.size() ? row.sent.size() - want.size() : 0;
        if (stale) {
            out.append(past, ' ');
            out.append(past, backspace);
        }
        row.sent.assign(want);
        row.sent.append(past, ' ');
        row.sent_at = want.size();
    }
    if (cursor_column > 0) {
        move_to(row, static_cast<std::size_t>(cursor_column - 1), glyphs, out);
    }
}

void plain_row_leave(PlainRow& row)
{
    row.cells.clear();
    row.sent.clear();
    row.sent_at = 0;
}
