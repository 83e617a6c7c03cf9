/*
 * Thin adapters over the shared table: codes below 127 bypass it and pass through unchanged, so a
 * control code keeps its own value, while 127 and up are looked up there.
 */
#include "platform/windows/code_page_437.h"

#include "platform/code_page_437.h"

namespace windows_console {

char32_t cp437_to_unicode(unsigned char code)
{
    if (code < 127) {
        return code;
    }
    return code_page_437_glyph(code);
}

int unicode_to_cp437(char32_t character)
{
    return code_page_437_code(character);
}

void append_transcript_char(std::string& out, unsigned char code, bool utf8)
{
    if (code < 127) {
        out += static_cast<char>(code);
    } else if (utf8) {
        append_utf8(out, code_page_437_glyph(code));
    } else {
        out += code_page_437_ascii(code);
    }
}

}  // namespace windows_console
