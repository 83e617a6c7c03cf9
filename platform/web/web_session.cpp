// Start and end of a run in the web page: the screen's size and the
// cursor's place come from the page's widget; at the end the page shows the
// exit status and the run stops where it is, for good.
#include <emscripten.h>

#include "platform/console.h"
#include "platform/web/web_console_state.h"

namespace web_console {

ScreenOutput screen = screen_make(OutputKind::terminal, GlyphSet::utf8, default_screen_columns, default_screen_rows);
std::string screen_bytes;

}  // namespace web_console

using namespace web_console;

namespace {

// clang-format off
EM_JS(int, page_columns, (), { return Module['cubrixPage'].columns(); });
EM_JS(int, page_rows, (), { return Module['cubrixPage'].rows(); });
// The widget's own cursor, 1-based.
EM_JS(int, page_cursor_column, (), { return Module['cubrixPage'].cursorColumn(); });
EM_JS(int, page_cursor_row, (), { return Module['cubrixPage'].cursorRow(); });
EM_JS(void, page_write, (const char* bytes, int length), {
    Module['cubrixPage'].write(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, page_show_end, (int exit_code), { Module['cubrixPage'].ended(exit_code); });
// A wait that never ends: the run stops here, and the page drops it.
EM_ASYNC_JS(void, page_stop, (), { await new Promise(() => {}); });
// clang-format on

}  // namespace

void web_console::flush_output()
{
    if (screen_bytes.empty()) {
        return;
    }
    page_write(screen_bytes.data(), static_cast<int>(screen_bytes.size()));
    screen_bytes.clear();
}

void console_start()
{
    screen = screen_make(OutputKind::terminal, GlyphSet::utf8, page_columns(), page_rows());
    screen_place_cursor(screen, page_cursor_column(), page_cursor_row());
}

void console_exit(std::int16_t exit_code)
{
    // The finished screen ends with a line end, as a terminal's does.
    if (screen.column != 1) {
        screen_line_end(screen, screen_bytes);
    }
    flush_output();
    console_speaker_off();
    page_show_end(exit_code);
    for (;;) {
        page_stop();
    }
}
