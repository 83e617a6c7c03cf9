#include "platform/terminal/screen_output.h"

#include <algorithm>

namespace {

constexpr int tab_width = 8;

void append_number(std::string& out, int value) {
    char digits[12];
    int count = 0;
    unsigned rest = static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (count > 0) out += digits[--count];
}

void append_sequence(std::string& out, int number, char final) {
    out += "\x1b[";
    append_number(out, number);
    out += final;
}

void next_row(screen_output& s, std::string& out) {
    // CR LF rather than LF alone: CR also ends a terminal's pending wrap,
    // and the result does not depend on the terminal's ONLCR setting.
    out += s.kind == output_kind::terminal ? "\r\n" : "\n";
    s.column = 1;
    if (s.row < s.rows) ++s.row;
}

void write_glyph(screen_output& s, unsigned char code, std::string& out, bool& ended) {
    append_glyph(out, code, s.glyphs);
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

screen_output screen_make(output_kind kind, glyph_set glyphs, int columns, int rows) {
    screen_output s{kind, glyphs, default_screen_columns, default_screen_rows, 1, 1};
    screen_resize(s, columns, rows);
    return s;
}

bool screen_write_char(screen_output& s, unsigned char code, std::string& out) {
    bool terminal = s.kind == output_kind::terminal;
    bool ended = false;
    switch (code) {
    case 7:
        if (terminal) out += '\a';
        break;
    case 8:
        if (s.column > 1) {
            if (terminal) out += '\b';
            --s.column;
        }
        break;
    case 9: {
        int stop = std::min(((s.column - 1) / tab_width + 1) * tab_width + 1, s.columns + 1);
        for (int blanks = stop - s.column; blanks > 0; --blanks)
            write_glyph(s, ' ', out, ended);
        break;
    }
    case 10:
        next_row(s, out);
        ended = true;
        break;
    case 13:
        if (terminal) out += '\r';
        s.column = 1;
        break;
    default:
        write_glyph(s, code, out, ended);
        break;
    }
    return ended;
}

bool screen_write(screen_output& s, std::string_view chars, std::string& out) {
    bool ended = false;
    std::size_t at = 0;
    while (at < chars.size()) {
        // Codes 32 to 126 are themselves in every glyph set; the one that
        // lands in the last column wraps, so it takes the long way.
        std::size_t room = static_cast<std::size_t>(s.columns - s.column);
        std::size_t run = 0;
        while (run < room && at + run < chars.size()) {
            auto code = static_cast<unsigned char>(chars[at + run]);
            if (code < 32 || code > 126) break;
            ++run;
        }
        if (run > 0) {
            out.append(chars.data() + at, run);
            s.column += static_cast<int>(run);
            at += run;
            continue;
        }
        ended |= screen_write_char(s, static_cast<unsigned char>(chars[at]), out);
        ++at;
    }
    return ended;
}

void screen_line_end(screen_output& s, std::string& out) { next_row(s, out); }

void screen_move_cursor(screen_output& s, int column, int row, std::string& out) {
    if (column < 1 || column > s.columns || row < 1 || row > s.rows) return;
    if (s.kind == output_kind::transcript) {
        // A move to the right on the row is written as blanks, so that what
        // follows stands in its column; other moves leave no trace.
        if (row == s.row && column > s.column) out.append(static_cast<std::size_t>(column - s.column), ' ');
    } else {
        // Rows move relative to where the cursor is, so a wrong guess of the
        // starting row (no answer to the position query) costs nothing here.
        if (row < s.row) append_sequence(out, s.row - row, 'A');
        if (row > s.row) append_sequence(out, row - s.row, 'B');
        if (column != s.column) {
            if (column == 1)
                out += '\r';
            else
                append_sequence(out, column, 'G');
        }
    }
    s.column = column;
    s.row = row;
}

void screen_clear_to_end_of_row(const screen_output& s, std::string& out) {
    if (s.kind == output_kind::terminal) out += "\x1b[K";
}

void screen_resize(screen_output& s, int columns, int rows) {
    s.columns = columns > 0 ? columns : default_screen_columns;
    s.rows = rows > 0 ? rows : default_screen_rows;
    s.column = std::clamp(s.column, 1, s.columns);
    s.row = std::clamp(s.row, 1, s.rows);
}

void screen_place_cursor(screen_output& s, int column, int row) {
    s.column = std::clamp(column, 1, s.columns);
    s.row = std::clamp(row, 1, s.rows);
}
