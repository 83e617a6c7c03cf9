// The speaker and the waits on a terminal, a pipe or a file.
#include <string>

#include "platform/console.h"
#include "platform/terminal/posix_output.h"
#include "platform/terminal/posix_restore_bytes.h"
#include "platform/terminal/posix_tty_device.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_streams.h"

using namespace terminal_console;

namespace {

bool restore_tones_added = false;

}  // namespace

void console_tone(int hertz)
{
    ensure_started();
    std::string& out = output_hold();
    // The bell rings once what stands before it is shown.
    if (screen.kind == OutputKind::dumb_terminal) {
        screen_send_row(screen, out);
    }
    speaker_tone(sound, hertz, out);
    output_release();
}

void console_speaker_off()
{
    ensure_started();
    speaker_off(sound);
}

void console_wait(int milliseconds)
{
    ensure_started();
    std::string& out = output_hold();
    const std::size_t before = out.size();
    const bool sleep = speaker_wait(sound, milliseconds, out);
    const bool sounded = out.size() != before;
    output_release();
    if (sounded && !restore_tones_added) {
        restore_tones_added = true;
        restore_bytes_add(screen_fd, speaker_restore_bytes(sound.style));
    }
    // Whoever watches sees everything before the pause.
    if (screen_is_terminal || keyboard_is_terminal) {
        flush_output();
    }
    if (sleep) {
        flush_if_due();
        tty_device_sleep_ms(milliseconds);
    }
}
