// Where the cursor stands on a terminal: the tracking policy, and the
// position query asked of the terminal the keys come from or, for a
// script, of the controlling terminal.
#pragma once

#include "platform/terminal/cursor_sync.h"

namespace terminal_console {

// A terminal answers the position query at once; one that has not in this
// time is taken to have none.
inline constexpr int cursor_query_timeout_ms = 200;

extern CursorSync cursor;
// The controlling terminal, open while the keys come from elsewhere and the
// screen is it, to ask it where the cursor stands; else -1.
extern int controlling_fd;

void send_cursor_query();
// Settles the start's position query once a position is needed.
void take_pending_answer();
// Whether the terminal's answer to a position query can be read: from the
// keys, or on the controlling terminal.
bool cursor_answer_readable();
// Asks the controlling terminal where the cursor stands, once the output is
// out; without an answer the tracked position stands.
void ask_controlling_terminal();

}  // namespace terminal_console
