// Tones and waits. The console's tone call sounds for a given
// length and blocks, so a started tone is sounded by the wait that follows
// it, which is where the runtime lets it ring.
#include <algorithm>
#include <cstdint>

#include "platform/console.h"
#include "platform/windows/windows_console_state.h"

namespace {

int tone_hertz = 0;

// The frequencies the tone call takes.
constexpr int lowest_tone = 37;
constexpr int highest_tone = 32767;

}  // namespace

void console_tone(int hertz)
{
    tone_hertz = hertz;
}

void console_speaker_off()
{
    tone_hertz = 0;
}

void console_wait(int milliseconds)
{
    if (milliseconds <= 0) {
        return;
    }
    windows_console::flush_transcript_if_due();
    const ULONGLONG start = GetTickCount64();
    if (tone_hertz > 0) {
        Beep(static_cast<DWORD>(std::clamp(tone_hertz, lowest_tone, highest_tone)), static_cast<DWORD>(milliseconds));
    }
    // Without a sound device the tone call returns at once; the wait keeps
    // its length all the same.
    const ULONGLONG elapsed = GetTickCount64() - start;
    const auto length = static_cast<ULONGLONG>(milliseconds);
    if (elapsed < length) {
        Sleep(static_cast<DWORD>(length - elapsed));
    }
}
