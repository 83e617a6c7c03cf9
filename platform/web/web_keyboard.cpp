// The keyboard in the web page: the widget's data, and what the on-screen
// keys send the same way, arrive in chunks that the page holds until the
// program asks. A read with nothing waiting yields to the page until a
// chunk comes, using no CPU.
#include "platform/console.h"
#include "platform/web/page_bridge.h"
#include "platform/web/web_console_state.h"
#include "platform/web/web_keys.h"

namespace web_console {

KeyQueue waiting_codes;

}  // namespace web_console

using namespace web_console;
using namespace web_page;

namespace {

// Blocks until a key code is waiting; the screen shows everything first.
void await_key()
{
    take_key_data();
    while (key_queue_empty(waiting_codes)) {
        flush_output();
        page_chunk_arrived();
        take_key_data();
    }
}

}  // namespace

void web_console::take_key_data()
{
    // Room for a key press or a paste's slice; a longer chunk, should the
    // page send one, is taken into a buffer as long as it.
    static std::string chunk(4096, '\0');
    for (;;) {
        const int length = page_take_chunk(chunk.data(), static_cast<int>(chunk.size()));
        if (length < 0) {
            return;
        }
        if (static_cast<std::size_t>(length) > chunk.size()) {
            chunk.resize(static_cast<std::size_t>(length));
            continue;
        }
        std::string codes;
        append_key_codes(std::string_view(chunk).substr(0, static_cast<std::size_t>(length)), codes);
        key_queue_push_codes(waiting_codes, codes);
    }
}

int console_read_key()
{
    await_key();
    return key_queue_take(waiting_codes).code;
}

bool console_key_waiting()
{
    take_key_data();
    return !key_queue_empty(waiting_codes);
}

bool console_wait_for_key()
{
    await_key();
    return true;
}

bool console_input_is_keyboard()
{
    return true;
}
