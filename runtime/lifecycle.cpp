#include "runtime/lifecycle.h"

#include "platform/console.h"
#include "runtime/tones.h"

std::int16_t mouse_present = 0;
std::int16_t pointer_hidden = 0;

void runtime_start()
{
    // The driver's reset leaves the pointer hidden, mouse or not.
    pointer_hidden = 1;
    mouse_present = mouse_reset() == -1 ? 1 : 0;
    flush_keyboard();
}

void flush_keyboard()
{
    // Keys of a piped script are the user's answers, not type-ahead.
    if (!console_input_is_keyboard()) {
        return;
    }
    // A two-code key is discarded whole: its second code is waiting too.
    while (console_key_waiting()) {
        if (console_read_key() == console_end_of_input) {
            return;
        }
    }
}

void end_cleanup()
{
    console_speaker_off();
    if (mouse_present == 1) {
        if (pointer_hidden == 0) {
            mouse_hide_pointer();
            pointer_hidden = 1;
        }
        // A held button keeps the run alive; sleep between polls.
        while (mouse_button_state() != 0) {
            mouse_wait_for_event();
        }
    }
    flush_keyboard();
}

void end_program(std::int16_t exit_code)
{
    end_cleanup();
    console_exit(exit_code);
}

void end_on_key()
{
    // The key stays unread: the closing steps discard it. End of input
    // counts as the key, so a finished script still closes normally.
    (void)console_wait_for_key();
    end_program(0);
}

void end_with_notice(std::int16_t exit_code)
{
    end_cleanup();
    console_line_end();
    console_write("Press any key...");
    console_flush();
    console_tone(notice_hertz);
    console_wait(notice_ms);
    console_speaker_off();
    // Exactly one code is read; what follows is left for whoever reads next.
    // End of input ends the wait, and the exit code stands.
    if (console_wait_for_key()) {
        (void)console_read_key();
    }
    console_exit(exit_code);
}
