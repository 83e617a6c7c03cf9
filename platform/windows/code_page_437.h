// The screen's character set, code page 437, against Unicode and against the
// encodings a transcript file is written in.
#pragma once

#include <string>

namespace windows_console {

// The Unicode character that the code shows on a PC screen. Codes below 32
// are the control characters the stream acts on; 127 is the house sign.
char32_t cp437_to_unicode(unsigned char code);
// The code page 437 code of a Unicode character, or -1 when it has none.
int unicode_to_cp437(char32_t character);

// Appends the code as a transcript file holds it: its UTF-8 form, or in
// plain ASCII, where box lines become '-', '|' and '+' and other codes
// from 127 up become '?'. Codes below 127 stay as they are.
void append_transcript_char(std::string& out, unsigned char code, bool utf8);

}  // namespace windows_console
