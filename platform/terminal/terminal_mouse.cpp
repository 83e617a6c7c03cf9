// The mouse driver requests on a terminal, which has no mouse service.
#include "platform/console.h"

std::int16_t mouse_reset()
{
    return 0;
}

void mouse_hide_pointer() {}

std::uint16_t mouse_button_state()
{
    return 0;
}

// No button can ever be held, so there is nothing to wait for.
void mouse_wait_for_event() {}
