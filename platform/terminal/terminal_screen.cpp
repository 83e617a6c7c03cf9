/*
 * Keeps the screen model and carries what it produces to the output. Text is added to the held
 * output and then released; flush_output also has the screen send its row and flushes. The flush
 * rule decides whether a delayed flush is due.
 */
#include "platform/terminal/terminal_screen.h"

#include "platform/screen_text/glyph_encoding.h"
#include "platform/terminal/glyph_choice.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/posix_output.h"
#include "platform/terminal/posix_restore_bytes.h"
#include "platform/terminal/terminal_streams.h"

namespace terminal_console {

// A 0 x 0 transcript until console_start replaces it with a screen of the real kind and size.
ScreenOutput screen = screen_make(OutputKind::transcript, GlyphSet::ascii, 0, 0);
FlushRule flushing;

namespace {

GlyphChoice glyph_choice;

}  // namespace

void flush_output()
{
    screen_send_row(screen, output_hold());
    output_release();
    output_flush();
}

void flush_if_due()
{
    if (flush_rule_take_due(flushing)) {
        flush_output();
    }
}

void flush_before_block()
{
    // The result is not looked at: the flush below happens whether or not one was due.
    flush_rule_take_due(flushing);
    flush_output();
}

void line_end()
{
    screen_line_end(screen, output_hold());
    output_release();
}

void choose_glyphs_now()
{
    screen.glyphs = glyph_choice_make(glyph_choice, screen.kind, locale_is_utf8());
    // The terminal is left in its own character set whatever happens.
    if (screen.glyphs == GlyphSet::dec_graphics) {
        restore_bytes_add(screen_fd, dec_graphics_off);
    }
}

void choose_glyphs_when_due(std::string_view chars)
{
    if (glyph_choice_due(glyph_choice, chars)) {
        choose_glyphs_now();
    }
}

}  // namespace terminal_console
