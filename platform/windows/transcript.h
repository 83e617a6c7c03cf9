// Standard output redirected to a file or a pipe: a plain transcript of what
// the screen would show, with no control sequences. The cursor is kept here
// on an 80-column screen, so that its queries answer as on the console.
#pragma once

#include <string>
#include <string_view>

namespace windows_console {

inline constexpr int transcript_columns = 80;

struct Transcript {
    int column = 1;
    int row = 1;
    bool utf8 = false;    // box characters as UTF-8, else as ASCII stand-ins
    std::string pending;  // bytes not yet written out
};

// Text-mode writes: '\n' is a line end written as CR LF, '\r' returns to
// column 1, every other code fills one cell and wraps after column 80.
void transcript_write(Transcript& transcript, std::string_view chars);
void transcript_line_end(Transcript& transcript);
// A move to the right on the cursor's row is written as spaces; any other
// move only moves the kept cursor, since a file cannot be written over. A
// position off the screen is not applied.
void transcript_move(Transcript& transcript, int column, int row);

}  // namespace windows_console
