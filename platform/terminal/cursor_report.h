// The terminal's answer to the cursor-position query ESC [ 6 n, which is
// ESC [ row ; column R (0x9b row ; column R from a terminal set to 8-bit
// controls), found among the keys typed around it.
#pragma once

#include <cstddef>

inline constexpr char cursor_position_query[] = "\x1b[6n";

struct CursorReport {
    bool found;
    std::size_t start;   // where the answer begins in the bytes
    std::size_t length;  // how many bytes it takes
    int row;
    int column;
};

// The first complete answer in the bytes, if any.
CursorReport find_cursor_report(const unsigned char* bytes, std::size_t count);
