/*
 * Puts the runtime's process-wide values back to a fixed start and reports what a run did on the
 * virtual console. note_key_waits installs a hook that overwrites one shared record at each key
 * request, so it must be called before the run and cursor_at_last_key_wait after it.
 */
#include "tests/support/scenario.h"

#include "platform/virtual/virtual_console.h"
#include "runtime/display.h"
#include "runtime/lifecycle.h"
#include "runtime/line_editor.h"
#include "runtime/random.h"

void reset_runtime(int columns, int rows)
{
    virtual_console::reset(columns, rows);
    recall_line = Text();
    input_cancelled = 0;
    display_flags = 1;
    display_column = 1;
    random_state = 1;
    mouse_present = 0;
    pointer_hidden = 0;
}

namespace {

KeyWaitCursor last_key_wait;

void note_cursor(virtual_console::Service service)
{
    if (service == virtual_console::Service::key) {
        last_key_wait = {virtual_console::cursor_column(), virtual_console::cursor_row()};
    }
}

}  // namespace

void note_key_waits()
{
    // Cleared first, so a run without a key request reports 0, 0.
    last_key_wait = {};
    virtual_console::set_service_hook(note_cursor);
}

KeyWaitCursor cursor_at_last_key_wait()
{
    return last_key_wait;
}

std::vector<virtual_console::Event> sound_events()
{
    std::vector<virtual_console::Event> events;
    for (const auto& event : virtual_console::events()) {
        if (event.kind == virtual_console::Event::tone || event.kind == virtual_console::Event::speaker_off) {
            events.push_back(event);
        }
    }
    return events;
}
