// The runtime's tones, each pitch and length named once: the two of an
// entry that is not a number, and the one of Ctrl-C and its notice.
#pragma once

// The pointer at a bad entry: a high tone while it is drawn, a low one after.
inline constexpr int entry_error_high_hertz = 440;
inline constexpr int entry_error_high_ms = 100;
inline constexpr int entry_error_low_hertz = 280;
inline constexpr int entry_error_low_ms = 150;

// Ctrl-C: the tone under the "<Ctrl-C>" line, and again under
// "Press any key...".
inline constexpr int notice_hertz = 1000;
inline constexpr int break_line_ms = 100;
inline constexpr int notice_ms = 250;
