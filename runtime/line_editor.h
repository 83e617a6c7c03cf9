// The keyboard line editor: one line typed at the cursor, with Backspace,
// Left arrow, Right arrow recall, Enter, Esc and Ctrl-C.
#pragma once

#include <cstdint>

#include "runtime/text.h"

// The last non-empty line accepted with Enter; empty at program start.
extern Text recall_line;
// 1 after a call of read_line that ended with Esc, else 0.
extern std::int16_t input_cancelled;

// Reads one line at the cursor and returns it: the accepted line (Enter), or
// an empty Text (Esc, or an echo that wrapped to the next row). Ctrl-C ends
// the program with exit code 1; end of input ends it with exit code 1.
Text read_line();
