// Code page 437, the PC screen's character set, against Unicode: one table
// for every console that has to show the screen's codes in another encoding.
#pragma once

#include <string>

// The Unicode character that the code shows on a PC screen: the control
// codes 1 to 31 as their glyphs, 0 as a blank, 127 as the house sign.
char32_t code_page_437_glyph(unsigned char code);
// The code that shows the Unicode character, or -1 when there is none. The
// characters below 128 are their own codes.
int code_page_437_code(char32_t character);
// The code a key that types the character gives, or -1: as
// code_page_437_code, but the house sign gives none, for its code 127 is
// DEL, a control code that no key types as a character. DEL itself stays.
int code_page_437_typed_code(char32_t character);
// What stands in for the code in plain ASCII: the codes 32 to 126 are
// themselves, 0 is a blank, box lines are '-' and '|', the corners, tees and
// crosses '+', and every other code '?'.
char code_page_437_ascii(unsigned char code);

void append_utf8(std::string& out, char32_t character);
