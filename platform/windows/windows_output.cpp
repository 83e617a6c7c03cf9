// The standard output stream and the cursor: the console's screen buffer
// when the output is the console, else a plain transcript.
#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/screen_text/code_page_437.h"
#include "platform/windows/windows_console_state.h"

using namespace windows_console;

namespace {

void write_wide(const std::wstring& wide)
{
    const wchar_t* next = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(output_handle, next, left, &written, nullptr) || written == 0) {
            return;
        }
        next += written;
        left -= written;
    }
}

bool screen_info(CONSOLE_SCREEN_BUFFER_INFO& info)
{
    return GetConsoleScreenBufferInfo(output_handle, &info) != 0;
}

void step_back()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen_info(info) && info.dwCursorPosition.X > 0) {
        --info.dwCursorPosition.X;
        SetConsoleCursorPosition(output_handle, info.dwCursorPosition);
    }
}

// Blanks up to the next tab stop, the last of them into the row's last
// column at most.
void write_tab()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screen_info(info)) {
        return;
    }
    const int column = info.dwCursorPosition.X + 1;
    const int stop = std::min((info.dwCursorPosition.X / console_tab_width + 1) * console_tab_width + 1,
                              static_cast<int>(info.dwSize.X) + 1);
    write_wide(std::wstring(static_cast<std::size_t>(std::max(stop - column, 0)), L' '));
}

}  // namespace

void console_write(std::string_view chars)
{
    if (chars.empty()) {
        return;
    }
    if (!output_is_console) {
        const bool row_ended = screen_write(transcript, chars, transcript_bytes);
        if ((row_ended && flush_rule_row_ended(flushing)) || flush_rule_full(transcript_bytes.size())) {
            write_out_transcript();
        }
        return;
    }
    // Written as Unicode, so the console's own code page stays as it is.
    // The controls of platform/console.h are carried out here, so that they
    // do not hang on the console's own handling (Backspace in column 1, a
    // tab at the row's end); every other code is a glyph, never a control.
    std::wstring wide;
    wide.reserve(chars.size() + 2);
    for (const char each : chars) {
        const auto code = static_cast<unsigned char>(each);
        switch (code) {
        case '\a': wide += L'\a'; break;
        case '\n': wide += L"\r\n"; break;
        case '\r': wide += L'\r'; break;
        case '\b':
            write_wide(wide);
            wide.clear();
            step_back();
            break;
        case '\t':
            write_wide(wide);
            wide.clear();
            write_tab();
            break;
        default:
            wide += static_cast<wchar_t>(code >= 32 && code < 127 ? char32_t{code} : code_page_437_glyph(code));
            break;
        }
    }
    write_wide(wide);
}

void console_write_char(unsigned char code)
{
    const char each = static_cast<char>(code);
    console_write(std::string_view(&each, 1));
}

void console_line_end()
{
    if (!output_is_console) {
        screen_line_end(transcript, transcript_bytes);
        if (flush_rule_row_ended(flushing)) {
            write_out_transcript();
        }
        return;
    }
    write_wide(L"\r\n");
}

void console_flush()
{
    // With keys from a script the flush waits for the program to block.
    if (flush_rule_asked(flushing)) {
        flush_transcript();
    }
}

int console_cursor_column()
{
    if (!output_is_console) {
        return transcript.column;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    return screen_info(info) ? info.dwCursorPosition.X + 1 : 1;
}

int console_cursor_row()
{
    if (!output_is_console) {
        return transcript.row;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    return screen_info(info) ? info.dwCursorPosition.Y + 1 : 1;
}

void console_move_cursor(int column, int row)
{
    if (!output_is_console) {
        screen_move_cursor(transcript, column, row, transcript_bytes);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screen_info(info)) {
        return;
    }
    if (column < 1 || column > info.dwSize.X || row < 1 || row > info.dwSize.Y) {
        return;
    }
    SetConsoleCursorPosition(output_handle, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
}

void console_clear_to_end_of_row()
{
    if (!output_is_console) {
        screen_clear_to_end_of_row(transcript, transcript_bytes);
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!screen_info(info) || info.dwCursorPosition.X >= info.dwSize.X) {
        return;
    }
    const auto cells = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
    DWORD done = 0;
    FillConsoleOutputCharacterW(output_handle, L' ', cells, info.dwCursorPosition, &done);
    FillConsoleOutputAttribute(output_handle, info.wAttributes, cells, info.dwCursorPosition, &done);
}
