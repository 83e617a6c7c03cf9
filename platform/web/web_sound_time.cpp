// The speaker and the waits in the web page. The page plays each tone as a
// square wave at its frequency and times the changes by the program's own
// waits, so that a tone lasts as long as the waits between its start and
// its end.
#include "platform/console.h"
#include "platform/web/page_bridge.h"
#include "platform/web/web_console_state.h"

using namespace web_console;
using namespace web_page;

void console_tone(int hertz)
{
    flush_output();
    page_tone(hertz);
}

void console_speaker_off()
{
    page_speaker_off();
}

void console_wait(int milliseconds)
{
    flush_output();
    page_wait(milliseconds);
}
