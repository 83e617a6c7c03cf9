// Key reads: console input events translated to PC key codes, or a
// redirected input's keys (the key reader over windows_script_input).
#include <iterator>
#include <string>

#include "platform/console.h"
#include "platform/key_decoding/key_reader.h"
#include "platform/windows/key_translation.h"
#include "platform/windows/windows_console_state.h"

namespace windows_console {

KeyQueue waiting_codes;
DWORD mouse_buttons = 0;

namespace {

static_assert(vk::left == VK_LEFT && vk::right == VK_RIGHT && vk::up == VK_UP && vk::down == VK_DOWN &&
              vk::home == VK_HOME && vk::end == VK_END && vk::prior == VK_PRIOR && vk::next == VK_NEXT &&
              vk::insert == VK_INSERT && vk::del == VK_DELETE && vk::clear == VK_CLEAR && vk::menu == VK_MENU &&
              vk::f1 == VK_F1 && vk::f10 == VK_F10 && vk::f11 == VK_F11 && vk::f12 == VK_F12);
static_assert(left_ctrl_pressed == LEFT_CTRL_PRESSED && right_ctrl_pressed == RIGHT_CTRL_PRESSED &&
              left_alt_pressed == LEFT_ALT_PRESSED && right_alt_pressed == RIGHT_ALT_PRESSED);

// The five buttons a console mouse event can report; the rest of the word
// carries the wheel's turn.
constexpr DWORD button_bits = 0x1F;

// Set when the handle is unusable or a console call fails, and never cleared: from then on
// take_input returns false without asking the console again.
bool input_ended = false;

// One record may queue no code or several: a Left arrow with a repeat count of 3 queues its 0 and
// scan code three times, six codes in all. Records other than key and mouse events are dropped.
void take_event(const INPUT_RECORD& record)
{
    if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        KeyEvent event;
        event.key_down = key.bKeyDown != 0;
        event.repeat_count = key.wRepeatCount;
        event.virtual_key = key.wVirtualKeyCode;
        event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
        event.control_state = key.dwControlKeyState;
        std::string codes;
        append_key_codes(event, codes);
        key_queue_push_codes(waiting_codes, codes);
    } else if (record.EventType == MOUSE_EVENT) {
        mouse_buttons = record.Event.MouseEvent.dwButtonState & button_bits;
    }
}

// True means that the input is still open, not that a key came.
bool take_console_events(bool block)
{
    // ReadConsoleInputW blocks while no event is there, so a caller that must not wait has the
    // events counted first.
    if (!block) {
        DWORD count = 0;
        if (!GetNumberOfConsoleInputEvents(input_handle, &count)) {
            return false;
        }
        if (count == 0) {
            return true;
        }
    }
    // One call takes at most 32 records; further ones stay in the console for the next call.
    INPUT_RECORD records[32];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_handle, records, static_cast<DWORD>(std::size(records)), &count)) {
        return false;
    }
    for (DWORD index = 0; index < count; ++index) {
        take_event(records[index]);
    }
    return true;
}

}  // namespace

bool take_input(bool block)
{
    if (input_ended) {
        return false;
    }
    if (input_handle == nullptr || input_handle == INVALID_HANDLE_VALUE) {
        input_ended = true;
        return false;
    }
    // The order matters: a redirected input stops at the first test, so its bytes are never read
    // as console events.
    const bool open = input_is_console && take_console_events(block);
    if (!open) {
        input_ended = true;
    }
    return open;
}

}  // namespace windows_console

using namespace windows_console;

// Gives one code per call, so an arrow key takes two: first the 0, then its scan code. The wait
// returns true only with a code queued, so the take never meets an empty queue.
int console_read_key()
{
    if (!input_is_console) {
        return key_reader_read();
    }
    if (!console_wait_for_key()) {
        return console_end_of_input;
    }
    return key_queue_take(waiting_codes).code;
}

bool console_key_waiting()
{
    if (!input_is_console) {
        return key_reader_waiting();
    }
    // Codes already queued answer without a call to the console, and still count after the input
    // has ended.
    if (key_queue_empty(waiting_codes)) {
        take_input(false);
    }
    return !key_queue_empty(waiting_codes);
}

bool console_wait_for_key()
{
    if (!input_is_console) {
        return key_reader_wait() == 1;
    }
    // Loops because a key release, a lone modifier or a mouse event ends the blocking read without
    // queuing a code.
    while (key_queue_empty(waiting_codes)) {
        if (!take_input(true)) {
            return false;
        }
    }
    return true;
}

bool console_input_is_keyboard()
{
    return input_is_console;
}
