/*
 * Appends text to pending and moves the kept cursor along with it; nothing here empties pending.
 */
#include "platform/windows/transcript.h"

#include "platform/windows/code_page_437.h"

namespace windows_console {

void transcript_line_end(Transcript& transcript)
{
    transcript.pending += "\r\n";
    transcript.column = 1;
    ++transcript.row;
}

void transcript_write(Transcript& transcript, std::string_view chars)
{
    for (const char each : chars) {
        const auto code = static_cast<unsigned char>(each);
        if (code == '\n') {
            transcript_line_end(transcript);
            continue;
        }
        append_transcript_char(transcript.pending, code, transcript.utf8);
        if (code == '\r') {
            transcript.column = 1;
        } else if (++transcript.column > transcript_columns) {
            // A wrap moves only the kept cursor and adds no line end to pending: after a character
            // in column 80 of row 3 the cursor is at column 1 of row 4.
            transcript.column = 1;
            ++transcript.row;
        }
    }
}

void transcript_move(Transcript& transcript, int column, int row)
{
    if (column < 1 || column > transcript_columns || row < 1) {
        return;
    }
    // From column 5 to column 9 this adds four spaces, filling columns 5 to 8.
    if (row == transcript.row && column > transcript.column) {
        transcript.pending.append(static_cast<std::size_t>(column - transcript.column), ' ');
    }
    transcript.column = column;
    transcript.row = row;
}

}  // namespace windows_console
