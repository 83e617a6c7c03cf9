// The two standard descriptors the terminal's console services use, and
// what each one turned out to be at the start.
#pragma once

namespace terminal_console {

inline constexpr int keyboard_fd = 0;
inline constexpr int screen_fd = 1;

// Set once by console_start: raw keys from a terminal, and a terminal as
// the screen.
inline bool keyboard_is_terminal = false;
inline bool screen_is_terminal = false;

}  // namespace terminal_console
