// How a code page 437 character is written so that it fills one cell of a
// terminal or one column of a transcript.
#pragma once

#include <string>
#include <string_view>

enum class GlyphSet : unsigned char {
    utf8,          // the output's character set is UTF-8
    dec_graphics,  // a terminal in another encoding: its line-drawing set
    ascii,         // a transcript in another encoding
};

// Appends the bytes of the character; the codes 32 to 126 are themselves
// in every set. A character with no likeness in the set becomes '?'.
void append_glyph(std::string& out, unsigned char code, GlyphSet set);
// The same for each character in turn, runs of the codes 32 to 126 whole.
void append_glyphs(std::string& out, std::string_view codes, GlyphSet set);
