/*
 * Turns a tone into terminal output by style: setting a tone mostly just records its pitch, and
 * the linux_console style sounds it later, once a wait gives the length.
 */
#include "platform/terminal/speaker.h"

#include <algorithm>
#include <string>

namespace {

// The Linux console takes bell lengths below 2 s only.
constexpr int longest_bell_ms = 1999;

}  // namespace

Speaker speaker_make(ToneStyle style)
{
    return {style, 0};
}

void speaker_tone(Speaker& s, int hertz, std::string& out)
{
    if (hertz <= 0) {
        speaker_off(s);
        return;
    }
    // Tested before hertz is overwritten below, so 440 followed by 880 rings once.
    if (s.style == ToneStyle::bell && s.hertz == 0) {
        out += '\a';
    }
    s.hertz = hertz;
}

void speaker_off(Speaker& s)
{
    s.hertz = 0;
}

bool speaker_wait(const Speaker& s, int milliseconds, std::string& out)
{
    if (milliseconds <= 0) {
        return false;
    }
    if (s.hertz == 0) {
        return true;
    }
    switch (s.style) {
    case ToneStyle::silent: return false;
    case ToneStyle::bell: return true;
    case ToneStyle::linux_console:
        // Pitch and length must come before the BEL that uses them; a 5000 ms wait sounds for 1999
        // ms.
        out += "\x1b[10;" + std::to_string(s.hertz) + "]\x1b[11;" +
               std::to_string(std::min(milliseconds, longest_bell_ms)) + "]\a";
        return true;
    }
    return true;
}

const char* speaker_restore_bytes(ToneStyle style)
{
    // Without a value each sets the console's default back.
    return style == ToneStyle::linux_console ? "\x1b[10]\x1b[11]" : "";
}
