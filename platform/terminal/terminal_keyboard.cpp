// The keyboard on a terminal or a script, and what is settled before the
// program blocks for a key.
#include "platform/console.h"
#include "platform/terminal/posix_key_input.h"
#include "platform/terminal/posix_signal_guard.h"
#include "platform/terminal/posix_tty_device.h"
#include "platform/terminal/terminal_cursor.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_streams.h"

using namespace terminal_console;

namespace {

// Asks the terminal again where the cursor stands, after a resize or a
// continue. Without an answer the tracked position stands, already kept on
// the screen by the resize, and the terminal is not asked again.
void query_cursor()
{
    send_cursor_query();
    int row = 0;
    int column = 0;
    if (key_input_take_cursor_report(cursor_query_timeout_ms, row, column)) {
        screen_place_cursor(screen, column, row);
    } else {
        cursor_sync_no_answer(cursor);
    }
}

void take_signal_notes()
{
    if (signal_guard_take_resize()) {
        int columns = 0;
        int rows = 0;
        tty_device_size(screen_fd, columns, rows);
        screen_resize(screen, columns, rows);
        cursor_sync_resized(cursor, keyboard_is_terminal);
    }
    if (signal_guard_take_resume()) {
        cursor_sync_resumed(cursor, keyboard_is_terminal, screen_is_terminal);
    }
}

// Before the program blocks for a key: the screen shows everything, and the
// cursor is asked for again after a resize or a stop. A resize or a stop is
// taken here only, between keys, so that the row an echo starts on and the
// row it ends on are told by the same screen.
void before_key_wait()
{
    await_foreground();
    take_pending_answer();
    take_signal_notes();
    if (cursor_sync_take_resync(cursor, screen.kind == OutputKind::terminal && key_reader_idle())) {
        query_cursor();
    }
    if (flush_rule_before_key_wait(flushing)) {
        flush_output();
    }
}

// Runs a step that blocks for a key, again each time a signal interrupts
// it, with what must be settled before each wait.
int until_not_interrupted(int (*step)())
{
    for (;;) {
        before_key_wait();
        const int result = step();
        if (result != key_reader_interrupted) {
            return result;
        }
    }
}

}  // namespace

int console_read_key()
{
    ensure_started();
    return until_not_interrupted(key_reader_read);
}

bool console_key_waiting()
{
    ensure_started();
    // Nothing at all has come yet, so no key either; else the answer to
    // the start's query must be told apart from the keys first.
    if (cursor.answer_pending && !key_reader_bytes_waiting()) {
        return false;
    }
    take_pending_answer();
    return key_reader_waiting();
}

bool console_wait_for_key()
{
    ensure_started();
    return until_not_interrupted(key_reader_wait) == 1;
}

bool console_input_is_keyboard()
{
    ensure_started();
    return keyboard_is_terminal;
}
