// The program's side of the bridge to the web page: every call into the
// page, one routine each. The page's side is the `page` object that
// site/cubrix_page.js hands over as Module.cubrixPage, whose methods have
// the same names (page_take_chunk here, takeChunk there). The calls
// that wait yield to the page until it answers, using no CPU.
#pragma once

namespace web_page {

// The screen's size and the widget's own cursor, 1-based.
int page_columns();
int page_rows();
int page_cursor_column();
int page_cursor_row();
// Hands bytes of the screen's escape sequences to the widget.
void page_write(const char* bytes, int length);

// The oldest chunk of typed data the page holds: its UTF-8 length, or -1
// for none. A chunk that fits in capacity bytes is copied to bytes and
// dropped by the page; a longer one stays, for a larger buffer.
int page_take_chunk(char* bytes, int capacity);
// Waits until a chunk arrives.
void page_chunk_arrived();

// The speaker: a square wave until the next change, timed by the waits.
void page_tone(int hertz);
void page_speaker_off();
void page_wait(int milliseconds);

// The mouse driver: the pointer over the screen and the buttons held.
void page_hide_pointer();
int page_buttons();
// Waits until the buttons may have changed.
void page_pointer_changed();

// The end of a run: the page shows the exit status.
void page_ended(int exit_code);
// A wait that never ends, and no call into the page: the run stops there,
// and the page drops it.
void page_stop();

}  // namespace web_page
