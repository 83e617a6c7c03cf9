#include "platform/terminal/cursor_report.h"

#include "platform/key_decoding/key_decoder.h"

namespace {

// ESC [, or the single byte CSI of a terminal set to 8-bit controls; the
// length of the introducer at bytes[at], or 0 when none begins there.
std::size_t introducer_length(const unsigned char* bytes, std::size_t count, std::size_t at)
{
    if (bytes[at] == 0x9b) {
        return 1;
    }
    return at + 1 < count && bytes[at] == 27 && bytes[at + 1] == '[' ? 2 : 0;
}

}  // namespace

CursorReport find_cursor_report(const unsigned char* bytes, std::size_t count)
{
    for (std::size_t start = 0; start < count; ++start) {
        const std::size_t introducer = introducer_length(bytes, count, start);
        if (introducer == 0) {
            continue;
        }
        const std::size_t first = start + introducer;
        std::size_t at = first;
        while (at < count && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) {
            ++at;
        }
        int row = 0;
        int column = 0;
        if (at < count && bytes[at] == 'R' &&
            cursor_report_parameters(bytes + first, static_cast<int>(at - first), row, column)) {
            return {true, start, at + 1 - start, row, column};
        }
    }
    return {false, 0, 0, 0, 0};
}
