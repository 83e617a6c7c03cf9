// What the terminal's console services share: the standard descriptors and
// what each one is, the screen as the program sees it, the speaker, and the
// policies that decide when the cursor is asked for and the output goes.
#pragma once

#include "platform/screen_text/screen_output.h"
#include "platform/terminal/cursor_sync.h"
#include "platform/terminal/deferred_flush.h"
#include "platform/terminal/speaker.h"

namespace terminal_console {

inline constexpr int keyboard_fd = 0;
inline constexpr int screen_fd = 1;
// A terminal answers the position query at once; one that has not in this
// time is taken to have none.
inline constexpr int cursor_query_timeout_ms = 200;

extern bool keyboard_is_terminal;
extern bool screen_is_terminal;
extern ScreenOutput screen;
extern Speaker sound;
extern CursorSync cursor;
// The controlling terminal, open while the keys come from elsewhere and the
// screen is it, to ask it where the cursor stands; else -1.
extern int controlling_fd;
extern DeferredFlush flushing;

// Runs console_start unless it has run.
void ensure_started();
// Writes out everything the screen shows that has not gone out yet.
void flush_output();
// The flush that waits for the program to block or sleep, if one does.
void flush_if_due();
// Puts the screen's line end into the output.
void line_end();
void send_cursor_query();
// Settles the start's position query once a position is needed.
void take_pending_answer();
// Whether the terminal's answer to a position query can be read: from the
// keys, or on the controlling terminal.
bool cursor_answer_readable();
// Asks the controlling terminal where the cursor stands, once the output is
// out; without an answer the tracked position stands.
void ask_controlling_terminal();
// Continued in the background, the job waits stopped until it is in the
// foreground again, or ends where nothing can make it wait.
void await_foreground();
// Chooses the glyph set the screen's codes are drawn with.
void choose_glyphs_now();

}  // namespace terminal_console
