// Turns the Windows console's key events into the PC keyboard's codes: a
// character as its code page 437 code, an arrow or function key as 0 and
// then its PC scan code. Free of <windows.h> so that it is tested anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace windows_console {

// The fields of a KEY_EVENT_RECORD that the translation reads.
struct KeyEvent {
    bool key_down = true;
    std::uint16_t repeat_count = 1;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;  // the UTF-16 unit the console composed, or 0
    std::uint32_t control_state = 0;
};

// The virtual key codes and control states the translation tells apart;
// the Win32 build checks them against <windows.h>.
namespace vk {
inline constexpr std::uint16_t clear = 0x0C, shift = 0x10, control = 0x11, menu = 0x12, prior = 0x21, next = 0x22,
                               end = 0x23, home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28,
                               insert = 0x2D, del = 0x2E, key_c = 0x43, numpad0 = 0x60, numpad9 = 0x69, f1 = 0x70,
                               f10 = 0x79, f11 = 0x7A, f12 = 0x7B;
}
inline constexpr std::uint32_t right_alt_pressed = 0x0001, left_alt_pressed = 0x0002, right_ctrl_pressed = 0x0004,
                               left_ctrl_pressed = 0x0008, enhanced_key = 0x0100;

// The most codes one event gives, however often the console says it repeated.
inline constexpr int max_repeat = 32;

// Appends the key codes the event stands for to codes (one byte per code);
// key releases, lone modifier keys and characters outside code page 437
// give none.
void append_key_codes(const KeyEvent& event, std::string& codes);

}  // namespace windows_console
