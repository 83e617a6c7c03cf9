// The screen's output and cursor in the web page: the shared screen model
// turns the PC's output into the widget's escape sequences and keeps the
// cursor where the widget will show it.
#include "platform/console.h"
#include "platform/web/web_console_state.h"

using namespace web_console;

void console_write(std::string_view chars)
{
    (void)screen_write(screen, chars, screen_bytes);
}

void console_write_char(unsigned char code)
{
    (void)screen_write_char(screen, code, screen_bytes);
}

void console_line_end()
{
    screen_line_end(screen, screen_bytes);
    flush_output();
}

void console_flush()
{
    flush_output();
}

int console_cursor_column()
{
    return screen.column;
}

int console_cursor_row()
{
    return screen.row;
}

void console_move_cursor(int column, int row)
{
    screen_move_cursor(screen, column, row, screen_bytes);
}

void console_clear_to_end_of_row()
{
    screen_clear_to_end_of_row(screen, screen_bytes);
}
