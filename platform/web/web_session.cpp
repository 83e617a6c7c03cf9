// Start and end of a run in the web page: the screen's size and the
// cursor's place come from the page's widget; at the end the page shows the
// exit status and the run stops where it is, for good.
#include "platform/console.h"
#include "platform/web/page_bridge.h"
#include "platform/web/web_console_state.h"

namespace web_console {

ScreenOutput screen = screen_make(OutputKind::terminal, GlyphSet::utf8, default_screen_columns, default_screen_rows);
std::string screen_bytes;

}  // namespace web_console

using namespace web_console;
using namespace web_page;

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
    page_ended(exit_code);
    for (;;) {
        page_stop();
    }
}
