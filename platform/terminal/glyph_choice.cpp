/*
 * Picks UTF-8 whenever the locale has it, and marks the choice made.
 */
#include "platform/terminal/glyph_choice.h"

#include <algorithm>

bool glyph_choice_due(const GlyphChoice& choice, std::string_view chars)
{
    // Codes from 128 up fail this range whether char is signed (negative) or unsigned (above 126).
    return !choice.chosen && !std::all_of(chars.begin(), chars.end(), [](char c) { return c >= 32 && c <= 126; });
}

GlyphSet glyph_choice_make(GlyphChoice& choice, OutputKind kind, bool locale_utf8)
{
    choice.chosen = true;
    if (locale_utf8) {
        return GlyphSet::utf8;
    }
    return kind == OutputKind::terminal ? GlyphSet::dec_graphics : GlyphSet::ascii;
}
