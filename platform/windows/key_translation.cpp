#include "platform/windows/key_translation.h"

#include <algorithm>

#include "platform/key_decoding/horizontal_arrow.h"
#include "platform/pc_keys.h"
#include "platform/screen_text/code_page_437.h"

namespace windows_console {
namespace {

// The PC keyboard's scan code for the keys that arrive as 0 and a second
// code, or 0 for a key that is not one of them. The arrows come from the
// virtual key, never from the console's own prefix (0 or 224) or scan code.
int extended_scan_code(std::uint16_t virtual_key)
{
    switch (virtual_key) {
    case vk::home: return scan_home;
    case vk::up: return scan_up;
    case vk::prior: return scan_page_up;
    case vk::left: return scan_left;
    case vk::clear: return scan_center;
    case vk::right: return scan_right;
    case vk::end: return scan_end;
    case vk::down: return scan_down;
    case vk::next: return scan_page_down;
    case vk::insert: return scan_insert;
    case vk::del: return scan_delete;
    case vk::f11: return scan_f11;
    case vk::f12: return scan_f12;
    default: break;
    }
    if (virtual_key >= vk::f1 && virtual_key <= vk::f10) {
        return scan_f1 + (virtual_key - vk::f1);
    }
    return 0;
}

int modified_arrow_scan_code(int scan, bool ctrl, bool alt)
{
    if (scan != scan_left && scan != scan_right) {
        return scan;
    }
    return horizontal_arrow_scan_code(scan == scan_left, ctrl, alt);
}

// Alt held with the keypad's keys composes a character by its number; the
// keys themselves are not typed. With Num Lock off the keypad sends the
// navigation keys, which the arrow cluster sends too, marked as enhanced.
bool composes_by_number(const KeyEvent& event)
{
    const bool left_alt_only =
        (event.control_state & left_alt_pressed) != 0 &&
        (event.control_state & (right_alt_pressed | left_ctrl_pressed | right_ctrl_pressed)) == 0;
    if (!left_alt_only) {
        return false;
    }
    if (event.virtual_key >= vk::numpad0 && event.virtual_key <= vk::numpad9) {
        return true;
    }
    if ((event.control_state & enhanced_key) != 0) {
        return false;
    }
    switch (event.virtual_key) {
    case vk::insert:
    case vk::end:
    case vk::down:
    case vk::next:
    case vk::left:
    case vk::clear:
    case vk::right:
    case vk::home:
    case vk::up:
    case vk::prior: return true;
    default: return false;
    }
}

void append_repeated(std::string& codes, const KeyEvent& event, int first, int second)
{
    const int times = std::clamp(static_cast<int>(event.repeat_count), 1, max_repeat);
    for (int index = 0; index < times; ++index) {
        codes += static_cast<char>(first);
        if (second >= 0) {
            codes += static_cast<char>(second);
        }
    }
}

}  // namespace

void append_key_codes(const KeyEvent& event, std::string& codes)
{
    // A character typed as Alt and keypad digits arrives on the release of Alt.
    if (!event.key_down) {
        if (event.virtual_key == vk::menu && event.character != 0) {
            const int code = code_page_437_code(event.character);
            if (code >= 0) {
                append_repeated(codes, event, code, -1);
            }
        }
        return;
    }
    if (composes_by_number(event)) {
        return;
    }
    const bool ctrl = (event.control_state & (left_ctrl_pressed | right_ctrl_pressed)) != 0;
    const bool alt = (event.control_state & (left_alt_pressed | right_alt_pressed)) != 0;
    if (const int scan = extended_scan_code(event.virtual_key); scan != 0) {
        append_repeated(codes, event, key_extended, modified_arrow_scan_code(scan, ctrl, alt));
        return;
    }
    if (event.character != 0) {
        // Alt with a letter is a key of its own on the PC, not the letter;
        // Ctrl and Alt together (AltGr) type the layout's characters.
        if (alt && !ctrl) {
            return;
        }
        // Ctrl-Backspace's DEL stays; the house sign types nothing.
        const int code = code_page_437_typed_code(event.character);
        if (code >= 0) {
            append_repeated(codes, event, code, -1);
        }
        return;
    }
    // Some consoles give Ctrl-C no character once processed input is off.
    if (event.virtual_key == vk::key_c && ctrl && !alt) {
        append_repeated(codes, event, key_ctrl_c, -1);
    }
    // Lone modifiers, and keys a PC keyboard does not have, give nothing.
}

}  // namespace windows_console
