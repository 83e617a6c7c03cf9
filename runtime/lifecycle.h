// The start and the end of a run: the mouse reset, discarding type-ahead,
// and the three ways a run ends, none of which returns.
#pragma once

#include <cstdint>

// 1 when the mouse driver answered the reset with -1.
extern std::int16_t mouse_present;
// 1 while the mouse pointer is hidden; the reset leaves it hidden.
extern std::int16_t pointer_hidden;

void runtime_start();
void flush_keyboard();
// The closing steps: speaker off, wait for the mouse buttons' release,
// discard waiting keys.
void end_cleanup();
[[noreturn]] void end_program(std::int16_t exit_code);
// Waits for any key and ends with exit code 0.
[[noreturn]] void end_on_key();
// Shows "Press any key..." with a tone, waits for a key and ends.
[[noreturn]] void end_with_notice(std::int16_t exit_code);
