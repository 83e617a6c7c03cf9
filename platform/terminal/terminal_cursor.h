// Where the cursor stands on a terminal: the tracking policy, and the
// position query asked of the terminal the keys come from. With the keys
// from a script the terminal is never asked: another program of the
// pipeline may be reading it (a password), and its settings and its
// input are not this run's.
#pragma once

#include "platform/terminal/cursor_sync.h"

namespace terminal_console {

// A terminal answers the position query at once; one that has not in this
// time is taken to have none.
inline constexpr int cursor_query_timeout_ms = 200;

extern CursorSync cursor;

void send_cursor_query();
// Settles the start's position query once a position is needed.
void take_pending_answer();

}  // namespace terminal_console
