/*
 * Turns screen codes into output bytes for one of three glyph sets. A string is split into runs of
 * plain codes, copied whole, and single other codes, which go through the per-character switch;
 * both append to the caller's string and keep no state between calls.
 */
#include "platform/screen_text/glyph_encoding.h"

#include "platform/screen_text/code_page_437.h"

namespace {

// The DEC special graphics letter for a character, or 0.
char dec_letter(unsigned char code)
{
    switch (code) {
    case 196: return 'q';
    case 179: return 'x';
    case 218: return 'l';
    case 191: return 'k';
    case 192: return 'm';
    case 217: return 'j';
    case 197: return 'n';
    case 195: return 't';
    case 180: return 'u';
    case 193: return 'v';
    case 194: return 'w';
    case 177: return 'a';
    case 248: return 'f';
    case 241: return 'g';
    case 243: return 'y';
    case 242: return 'z';
    case 227: return '{';
    case 156: return '}';
    case 250: return '~';
    case 4: return '`';
    default: return 0;
    }
}

}  // namespace

void append_glyph(std::string& out, unsigned char code, GlyphSet set)
{
    // 127 is left out: sent raw it would be DEL, not the house sign.
    if (code >= 32 && code < 127) {
        out += static_cast<char>(code);
        return;
    }
    switch (set) {
    case GlyphSet::utf8: append_utf8(out, code_page_437_glyph(code)); return;
    case GlyphSet::dec_graphics:
        if (char letter = dec_letter(code)) {
            // Back to ASCII at once, so that nothing else is ever drawn
            // in the line-drawing set.
            out += dec_graphics_on;
            out += letter;
            out += dec_graphics_off;
            return;
        }
        // Double box lines have no letter above, so 205 ends up here as '-'.
        out += code_page_437_ascii(code);
        return;
    case GlyphSet::ascii: out += code_page_437_ascii(code); return;
    }
}

void append_glyphs(std::string& out, std::string_view codes, GlyphSet set)
{
    while (!codes.empty()) {
        const std::size_t run = plain_run_length(codes, codes.size());
        out.append(codes.substr(0, run));
        if (run < codes.size()) {
            append_glyph(out, static_cast<unsigned char>(codes[run]), set);
        }
        // Drops the run and the code that stopped it: with "ab" then 196, run is 2 and 3 go. A run
        // reaching the end has no such code, and removing one more would overrun the view.
        codes.remove_prefix(run < codes.size() ? run + 1 : run);
    }
}
