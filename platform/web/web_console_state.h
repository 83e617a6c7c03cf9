// What the web page's console services share: the screen as the program
// sees it, its bytes not yet handed to the page's terminal widget, and the
// key codes translated ahead of the program.
//
// Every routine here runs on the page's one thread. The page's side (the
// widget, the keys, the sound, the pointer) is reached through the calls
// of page_bridge.h.
#pragma once

#include <string>

#include "platform/key_decoding/key_queue.h"
#include "platform/screen_text/screen_output.h"

namespace web_console {

extern ScreenOutput screen;
// Bytes for the widget, held until the program yields to the page, which
// shows nothing before that anyway.
extern std::string screen_bytes;
// Key codes translated from the widget's data and not yet read, oldest
// first.
extern KeyQueue waiting_codes;

// Hands the held bytes to the widget.
void flush_output();
// Takes every chunk of key data the page holds into waiting_codes.
void take_key_data();

}  // namespace web_console
