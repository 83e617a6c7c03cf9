// The console's own mouse stands in for the PC mouse driver: present when
// the console reports buttons, the button state from its mouse events.
#include "platform/console.h"
#include "platform/windows/windows_console_state.h"

using namespace windows_console;

namespace {

// A release outside the console window sends the console no event; the
// system's own button state then says that nothing is held any more.
bool no_button_held_anywhere()
{
    constexpr int buttons[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};
    for (const int button : buttons) {
        if ((static_cast<unsigned>(GetAsyncKeyState(button)) & 0x8000u) != 0) {
            return false;
        }
    }
    return true;
}

// How long a wait for a mouse event may last before the state is read
// again, for the release that sends no event.
constexpr DWORD release_check_ms = 100;

}  // namespace

std::int16_t mouse_reset()
{
    // Mouse events come with the console's input; a redirected input has none.
    DWORD buttons = 0;
    if (!input_is_console || !GetNumberOfConsoleMouseButtons(&buttons) || buttons == 0) {
        return 0;
    }
    return -1;
}

void mouse_hide_pointer()
{
    // The console's pointer belongs to the window system; there is none of
    // the program's own to hide.
}

std::uint16_t mouse_button_state()
{
    take_input(false);
    if (mouse_buttons != 0 && no_button_held_anywhere()) {
        mouse_buttons = 0;
    }
    return static_cast<std::uint16_t>(mouse_buttons);
}

void mouse_wait_for_event()
{
    if (!input_is_console) {
        return;
    }
    WaitForSingleObject(input_handle, release_check_ms);
}
