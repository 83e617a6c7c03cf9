// The screen as the program sees it on a terminal, a pipe or a file, the
// glyphs its codes are drawn with, and when what it shows goes out.
#pragma once

#include <string_view>

#include "platform/screen_text/flush_rule.h"
#include "platform/screen_text/screen_output.h"

namespace terminal_console {

extern ScreenOutput screen;
extern FlushRule flushing;

// Writes out everything the screen shows that has not gone out yet.
void flush_output();
// The flush that waits for the program to block or sleep, if one does.
void flush_if_due();
// Before the program blocks for a script's key: the row being typed goes
// out too, whatever came before, for whoever waits at the other end of a
// live pipe to see it.
void flush_before_block();
// Puts the screen's line end into the output.
void line_end();
// Chooses the glyph set the screen's codes are drawn with.
void choose_glyphs_now();
// The same, once chars are the first that need the choice.
void choose_glyphs_when_due(std::string_view chars);

}  // namespace terminal_console
