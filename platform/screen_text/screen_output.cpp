#include "platform/screen_text/screen_output.h"

#include <algorithm>

#include "platform/console.h"

namespace {

void append_number(std::string& out, int value)
{
    char digits[12];
    int count = 0;
    unsigned rest = static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (count > 0) {
        out += digits[--count];
    }
}

void append_sequence(std::string& out, int number, char final)
{
    out += "\x1b[";
    append_number(out, number);
    out += final;
}

bool is_plain(const ScreenOutput& s)
{
    return s.kind != OutputKind::terminal;
}

void next_row(ScreenOutput& s, std::string& out)
{
    if (is_plain(s)) {
        plain_row_send(s.plain, s.glyphs, 0, out);
        plain_row_leave(s.plain);
    }
    // CR LF rather than LF alone: CR also ends a terminal's pending wrap,
    // and the result does not depend on the terminal's ONLCR setting.
    out += s.kind == OutputKind::transcript && !s.crlf_transcript ? "\n" : "\r\n";
    s.column = 1;
    if (s.row < s.rows) {
        ++s.row;
    }
}

// Codes 32 to 126 that stay on the row, written at the cursor.
void write_run(ScreenOutput& s, std::string_view run, std::string& out)
{
    if (is_plain(s)) {
        plain_row_put(s.plain, s.column, run);
    } else {
        out.append(run);
    }
    s.column += static_cast<int>(run.size());
}

void write_glyph(ScreenOutput& s, unsigned char code, std::string& out, bool& ended)
{
    if (is_plain(s)) {
        plain_row_put(s.plain, s.column, std::string_view(reinterpret_cast<const char*>(&code), 1));
    } else {
        append_glyph(out, code, s.glyphs);
    }
    if (s.column < s.columns) {
        ++s.column;
        return;
    }
    // The PC's cursor leaves the last column at once; a terminal's would
    // wait there for the next character.
    next_row(s, out);
    ended = true;
}

}  // namespace

ScreenOutput screen_make(OutputKind kind, GlyphSet glyphs, int columns, int rows)
{
    ScreenOutput s{kind, glyphs, default_screen_columns, default_screen_rows, 1, 1, {}, false};
    screen_resize(s, columns, rows);
    return s;
}

bool screen_write_char(ScreenOutput& s, unsigned char code, std::string& out)
{
    bool terminal = s.kind == OutputKind::terminal;
    bool ended = false;
    switch (code) {
    case 7:
        // The bell rings once what stands before it is shown.
        if (s.kind == OutputKind::dumb_terminal) {
            screen_send_row(s, out);
        }
        if (s.kind != OutputKind::transcript) {
            out += '\a';
        }
        break;
    case 8:
        if (s.column > 1) {
            if (terminal) {
                out += '\b';
            }
            --s.column;
        }
        break;
    case 9: {
        int stop = std::min(((s.column - 1) / console_tab_width + 1) * console_tab_width + 1, s.columns + 1);
        for (int blanks = stop - s.column; blanks > 0; --blanks) {
            write_glyph(s, ' ', out, ended);
        }
        break;
    }
    case 10:
        next_row(s, out);
        ended = true;
        break;
    case 13:
        if (terminal) {
            out += '\r';
        }
        s.column = 1;
        break;
    default: write_glyph(s, code, out, ended); break;
    }
    return ended;
}

bool screen_write(ScreenOutput& s, std::string_view chars, std::string& out)
{
    bool ended = false;
    std::size_t at = 0;
    while (at < chars.size()) {
        // Codes 32 to 126 are themselves in every glyph set; the one that
        // lands in the last column wraps, so it takes the long way.
        const auto room = static_cast<std::size_t>(s.columns - s.column);
        const std::size_t run = plain_run_length(chars.substr(at), room);
        if (run > 0) {
            write_run(s, chars.substr(at, run), out);
            at += run;
            continue;
        }
        ended |= screen_write_char(s, static_cast<unsigned char>(chars[at]), out);
        ++at;
    }
    return ended;
}

void screen_line_end(ScreenOutput& s, std::string& out)
{
    next_row(s, out);
}

void screen_move_cursor(ScreenOutput& s, int column, int row, std::string& out)
{
    if (column < 1 || column > s.columns || row < 1 || row > s.rows) {
        return;
    }
    // Without escape sequences a move is only where the next character
    // lands on the row; cells skipped on the way are blanks when it does.
    if (s.kind == OutputKind::terminal) {
        // Rows move relative to where the cursor is, so a wrong guess of the
        // starting row (no answer to the position query) costs nothing here.
        if (row < s.row) {
            append_sequence(out, s.row - row, 'A');
        }
        if (row > s.row) {
            append_sequence(out, row - s.row, 'B');
        }
        if (column != s.column) {
            if (column == 1) {
                out += '\r';
            } else {
                append_sequence(out, column, 'G');
            }
        }
    } else if (row != s.row) {
        // No way back to another row: what this one shows is final, and
        // the output goes on on a row of its own.
        next_row(s, out);
    }
    s.column = column;
    s.row = row;
}

void screen_clear_to_end_of_row(ScreenOutput& s, std::string& out)
{
    if (is_plain(s)) {
        plain_row_clear_from(s.plain, s.column);
    } else {
        out += "\x1b[K";
    }
}

void screen_send_row(ScreenOutput& s, std::string& out)
{
    if (!is_plain(s)) {
        return;
    }
    // A person reads a dumb terminal where the cursor stands; a transcript
    // has no cursor to show.
    plain_row_send(s.plain, s.glyphs, s.kind == OutputKind::dumb_terminal ? s.column : 0, out);
}

void screen_resize(ScreenOutput& s, int columns, int rows)
{
    s.columns = columns > 0 ? columns : default_screen_columns;
    s.rows = rows > 0 ? rows : default_screen_rows;
    s.column = std::clamp(s.column, 1, s.columns);
    s.row = std::clamp(s.row, 1, s.rows);
}

void screen_place_cursor(ScreenOutput& s, int column, int row)
{
    s.column = std::clamp(column, 1, s.columns);
    s.row = std::clamp(row, 1, s.rows);
}
