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

// A terminal's line-drawing set in and out (DEC special graphics as G0):
// each line-drawing character goes between the two, and a terminal left
// behind is given back its ASCII set with the second.
inline constexpr char dec_graphics_on[] = "\x1b(0";
inline constexpr char dec_graphics_off[] = "\x1b(B";

// How many of the first `limit` codes are 32 to 126, the codes that are
// themselves in every set.
inline std::size_t plain_run_length(std::string_view codes, std::size_t limit)
{
    const std::size_t end = limit < codes.size() ? limit : codes.size();
    std::size_t run = 0;
    // One compare per code: below 32 wraps round to far above 94.
    while (run < end && static_cast<unsigned>(static_cast<unsigned char>(codes[run])) - 32U < 95U) {
        ++run;
    }
    return run;
}

// Appends the bytes of the character; the codes 32 to 126 are themselves
// in every set. A character with no likeness in the set becomes '?'.
void append_glyph(std::string& out, unsigned char code, GlyphSet set);
// The same for each character in turn, runs of the codes 32 to 126 whole.
void append_glyphs(std::string& out, std::string_view codes, GlyphSet set);
