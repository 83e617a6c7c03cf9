// The mouse driver requests in the web page: the pointer over the screen,
// its buttons as the page's pointer events last gave them.
#include "platform/console.h"
#include "platform/web/page_bridge.h"

using namespace web_page;

namespace {

constexpr std::int16_t mouse_installed = -1;

}  // namespace

// A page always has a pointer; the driver's reset leaves it hidden.
std::int16_t mouse_reset()
{
    page_hide_pointer();
    return mouse_installed;
}

void mouse_hide_pointer()
{
    page_hide_pointer();
}

std::uint16_t mouse_button_state()
{
    return static_cast<std::uint16_t>(page_buttons());
}

void mouse_wait_for_event()
{
    page_pointer_changed();
}
