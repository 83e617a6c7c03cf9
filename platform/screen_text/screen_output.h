// The screen as the program sees it: a PC text screen whose cursor moves
// to column 1 of the next row as soon as a character lands in the last
// column, and scrolls on the bottom row. Each call appends to out the bytes
// that make a terminal (or a transcript) show the same, and moves the
// tracked cursor. Nothing here touches a file descriptor.
#pragma once

#include <string>
#include <string_view>

#include "platform/pc_screen.h"
#include "platform/screen_text/glyph_encoding.h"
#include "platform/screen_text/plain_row.h"

enum class OutputKind : unsigned char {
    terminal,       // escape sequences move the cursor and clear
    dumb_terminal,  // a terminal without escape sequences: Backspace and blanks
    transcript,     // plain text for a pipe or a file
};

struct ScreenOutput {
    OutputKind kind;
    GlyphSet glyphs;
    int columns;
    int rows;
    int column;  // 1-based, always on the screen
    int row;
    // The cursor's row on a dumb terminal or a transcript: sent when the
    // row ends, and whenever screen_send_row asks.
    PlainRow plain;
    // A transcript's line end is CR LF, as in a Windows text file, instead
    // of LF; a terminal's is CR LF always.
    bool crlf_transcript = false;
};

// A screen of the given size (the default when a size is unknown, 0 or less)
// with the cursor in column 1 of row 1.
ScreenOutput screen_make(OutputKind kind, GlyphSet glyphs, int columns, int rows);

// Writes one character as platform/console.h says: the controls BEL, BS,
// TAB, LF and CR act as on the PC; every other code is a glyph in one cell. True when the row ended (a
// line end or a wrap was written). On a dumb terminal or a transcript the
// row's text reaches out when the row ends or is sent.
bool screen_write_char(ScreenOutput& screen, unsigned char code, std::string& out);
// The same for each character in turn; runs of plain ASCII that stay on
// the row are appended whole. True when a row ended.
bool screen_write(ScreenOutput& screen, std::string_view chars, std::string& out);
void screen_line_end(ScreenOutput& screen, std::string& out);
// A position off the screen is not applied.
void screen_move_cursor(ScreenOutput& screen, int column, int row, std::string& out);
void screen_clear_to_end_of_row(ScreenOutput& screen, std::string& out);
// Appends what the output still lacks of the cursor's row on a dumb
// terminal (with the cursor brought to its column) or a transcript; nothing
// for a terminal, which has it all already.
void screen_send_row(ScreenOutput& screen, std::string& out);
// Takes a new size (unknown: the default); the cursor is kept on the screen.
void screen_resize(ScreenOutput& screen, int columns, int rows);
// Puts the cursor where the terminal reports it, kept on the screen.
void screen_place_cursor(ScreenOutput& screen, int column, int row);
