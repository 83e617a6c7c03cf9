/*
 * Scans for ESC [ digits ; digits R and gives its place and length, dropping a candidate at the
 * first byte that does not fit and going on from the byte after its ESC.
 */
#include "platform/terminal/cursor_report.h"

namespace {

// Reads a decimal number of at most 5 digits at bytes[at]; the position
// after it, or 0 when there is none.
std::size_t read_number(const unsigned char* bytes, std::size_t count, std::size_t at, int& value)
{
    std::size_t digits = 0;
    value = 0;
    // Five digits keep value at 99999 or less; a sixth is left unread and fails the caller's test
    // for the separator.
    while (at < count && bytes[at] >= '0' && bytes[at] <= '9' && digits < 5) {
        value = value * 10 + (bytes[at] - '0');
        ++at;
        ++digits;
    }
    return digits == 0 ? 0 : at;
}

}  // namespace

CursorReport find_cursor_report(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t start = 0; start + 1 < count; ++start) {
        if (bytes[start] != 27 || bytes[start + 1] != '[') {
            continue;
        }
        int row = 0;
        int column = 0;
        std::size_t at = read_number(bytes, count, start + 2, row);
        if (at == 0 || at >= count || bytes[at] != ';') {
            continue;
        }
        at = read_number(bytes, count, at + 1, column);
        if (at == 0 || at >= count || bytes[at] != 'R') {
            continue;
        }
        if (row < 1 || column < 1) {
            continue;
        }
        // With one key typed before ESC [ 12;40R, start is 1 and length 8.
        return {true, start, at + 1 - start, row, column};
    }
    return {false, 0, 0, 0, 0};
}
