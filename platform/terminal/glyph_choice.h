// Which glyph set draws the screen's codes. The codes 32 to 126 look the
// same in every set, so on a terminal the set is chosen when the first
// other code is written; a pipe or a file has it from the start. The
// console reads the locale's character set.
#pragma once

#include <string_view>

#include "platform/screen_text/glyph_encoding.h"
#include "platform/screen_text/screen_output.h"

struct GlyphChoice {
    bool chosen = false;
};

// True when the characters need the set and it is not chosen yet.
bool glyph_choice_due(const GlyphChoice& choice, std::string_view chars);
// Chooses the set for the output with the locale's encoding. A terminal in
// another encoding draws boxes from its line-drawing set; a dumb terminal
// or a transcript has none to switch to.
GlyphSet glyph_choice_make(GlyphChoice& choice, OutputKind kind, bool locale_utf8);
