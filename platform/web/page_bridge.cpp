/*
 * Carries each call from the C++ console services into the page's JavaScript object and brings
 * plain integers back. The wrappers in web_page forward to script functions private to this unit,
 * so callers need no emscripten header. Most calls run to their end at once; those made with
 * EM_ASYNC_JS suspend the C++ stack until a promise settles, which needs a build with Asyncify or
 * JSPI.
 */
#include "platform/web/page_bridge.h"

#include <emscripten.h>

namespace {

// The page's methods are named in quotes, as the page names them: the glue
// is minified (closure), and a name it renamed would call nothing.
// clang-format off
EM_JS(int, js_columns, (), { return Module['cubrixPage']['columns'](); });
EM_JS(int, js_rows, (), { return Module['cubrixPage']['rows'](); });
EM_JS(int, js_cursor_column, (), { return Module['cubrixPage']['cursorColumn'](); });
EM_JS(int, js_cursor_row, (), { return Module['cubrixPage']['cursorRow'](); });
// slice copies the bytes, so the page may keep them after flush_output clears its string.
EM_JS(void, js_write, (const char* bytes, int length), {
    Module['cubrixPage']['write'](HEAPU8.slice(bytes, bytes + length));
});
// subarray is a view of the program's memory, not a copy: what the page stores there lands in the
// caller's buffer.
EM_JS(int, js_take_chunk, (char* bytes, int capacity), {
    return Module['cubrixPage']['takeChunk'](HEAPU8.subarray(bytes, bytes + capacity));
});
EM_ASYNC_JS(void, js_chunk_arrived, (), { await Module['cubrixPage']['chunkArrived'](); });
EM_JS(void, js_tone, (int hertz), { Module['cubrixPage']['tone'](hertz); });
EM_JS(void, js_speaker_off, (), { Module['cubrixPage']['speakerOff'](); });
EM_ASYNC_JS(void, js_wait, (int milliseconds), { await Module['cubrixPage']['wait'](milliseconds); });
EM_JS(void, js_hide_pointer, (), { Module['cubrixPage']['hidePointer'](); });
EM_JS(int, js_buttons, (), { return Module['cubrixPage']['buttons'](); });
EM_ASYNC_JS(void, js_pointer_changed, (), { await Module['cubrixPage']['pointerChanged'](); });
EM_JS(void, js_ended, (int exit_code), { Module['cubrixPage']['ended'](exit_code); });
// The promise has no resolve call, so the await never finishes.
EM_ASYNC_JS(void, js_stop, (), { await new Promise(() => {}); });
// clang-format on

}  // namespace

namespace web_page {

int page_columns()
{
    return js_columns();
}
int page_rows()
{
    return js_rows();
}
int page_cursor_column()
{
    return js_cursor_column();
}
int page_cursor_row()
{
    return js_cursor_row();
}
void page_write(const char* bytes, int length)
{
    js_write(bytes, length);
}
// With 4096 bytes of room, an answer of 5000 makes take_key_data enlarge its buffer and ask again.
int page_take_chunk(char* bytes, int capacity)
{
    return js_take_chunk(bytes, capacity);
}
void page_chunk_arrived()
{
    js_chunk_arrived();
}
void page_tone(int hertz)
{
    js_tone(hertz);
}
void page_speaker_off()
{
    js_speaker_off();
}
void page_wait(int milliseconds)
{
    js_wait(milliseconds);
}
void page_hide_pointer()
{
    js_hide_pointer();
}
int page_buttons()
{
    return js_buttons();
}
void page_pointer_changed()
{
    js_pointer_changed();
}
// Does not stop the run itself; console_exit goes on to page_stop.
void page_ended(int exit_code)
{
    js_ended(exit_code);
}
void page_stop()
{
    js_stop();
}

}  // namespace web_page
