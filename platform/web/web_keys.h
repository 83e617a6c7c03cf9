// Turns what the page's terminal widget sends for the keys into the PC
// keyboard's codes. The widget sends one chunk of UTF-8 per key press or
// paste, with the bytes of a terminal in raw mode: the same decoder as on a
// POSIX terminal reads them, and each chunk is decoded whole, so that an
// Esc at the end of a chunk is the Esc key at once. Free of emscripten, so
// that it is tested anywhere.
#pragma once

#include <string>
#include <string_view>

namespace web_console {

// The widget's Backspace key sends DEL, as a terminal's erase key does.
inline constexpr int widget_erase_byte = 127;

// Appends the key codes of one chunk to codes, one byte per code: ASCII
// through the key decoder (arrows and function keys as 0 and then their
// scan code), any other character as its code page 437 code. Characters
// outside code page 437, the house sign (code 127) and bytes that are not
// UTF-8 give none.
void append_key_codes(std::string_view chunk, std::string& codes);

}  // namespace web_console
