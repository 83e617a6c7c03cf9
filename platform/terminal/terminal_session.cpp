// Start and end of a run on a POSIX terminal, a pipe or a file.
#include "platform/console.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/terminal/posix_key_input.h"
#include "platform/terminal/posix_output.h"
#include "platform/terminal/posix_signal_guard.h"
#include "platform/terminal/posix_tty_device.h"
#include "platform/terminal/posix_tty_foreground.h"
#include "platform/terminal/posix_tty_mode.h"
#include "platform/terminal/terminal_cursor.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_streams.h"

namespace terminal_console {

Speaker sound = speaker_make(ToneStyle::silent);

namespace {

bool started = false;
bool finished = false;

// The terminal's settings and its screen are the job's only while it is
// the terminal's foreground job. Where nothing can make it wait for that,
// it leaves the terminal as it is.
[[noreturn]] void not_in_foreground()
{
    finished = true;
    tty_mode_give_back();
    constexpr char message[] = "cubrix: not the terminal's foreground job\n";
    [[maybe_unused]] const ssize_t told = write(2, message, sizeof message - 1);
    _exit(1);
}

// The end of a run that can still write: the shell's prompt gets a row of
// its own, and a transcript ends with a line end as a text file does.
void finish()
{
    if (finished) {
        return;
    }
    finished = true;
    // An answer left unread would reach the shell as typed keys; it also
    // tells the column the run ends in.
    take_pending_answer();
    if (screen.column != 1) {
        line_end();
    }
    flush_output();
    key_reader_give_back();
    tty_mode_give_back();
}

// The output is gone for good (a closed pipe whose SIGPIPE is ignored, a full
// disk): the dialogue would go on unseen and end as a success, so the
// terminal is given back and the run ends as a failure.
[[noreturn]] void output_lost()
{
    finished = true;
    take_pending_answer();
    key_reader_give_back();
    tty_mode_give_back();
    constexpr char message[] = "cubrix: cannot write to the standard output\n";
    [[maybe_unused]] const ssize_t told = write(2, message, sizeof message - 1);
    _exit(1);
}

// The keys: raw from a terminal, else a script's bytes.
void open_keyboard()
{
    int erase_byte = -1;
    if (keyboard_is_terminal && tty_mode_enter(keyboard_fd)) {
        erase_byte = tty_mode_erase_byte();
    } else {
        keyboard_is_terminal = false;
    }
    key_input_open(keyboard_fd, keyboard_is_terminal ? KeySource::keyboard : KeySource::script, erase_byte);
}

// The output, and when what it holds goes out.
void open_output()
{
    output_open(screen_fd, output_lost);
    if (keyboard_is_terminal && screen_is_terminal) {
        output_before_write(await_foreground);
    } else if (!keyboard_is_terminal) {
        // A script's keys leave a peeked pipe as their answers go out, so
        // that even a SIGKILL leaves the pipe and the output matching.
        output_before_write(key_reader_take_keys);
    }
    // The key reader tells both a terminal's and a script's blocks.
    flushing = flush_rule_make(keyboard_is_terminal, screen_is_terminal, true, true);
    if (flushing.deferred) {
        key_reader_before_block(flush_before_block);
    }
}

// The screen and the speaker by what the screen is: a terminal of its own
// size and kind, or a transcript of the PC's screen.
void make_screen_and_speaker()
{
    if (screen_is_terminal) {
        const bool dumb = tty_device_is_dumb();
        int columns = 0;
        int rows = 0;
        tty_device_size(screen_fd, columns, rows);
        screen = screen_make(dumb ? OutputKind::dumb_terminal : OutputKind::terminal, GlyphSet::utf8, columns, rows);
        const bool linux_console = !dumb && tty_device_is_linux_console(screen_fd);
        sound = speaker_make(linux_console ? ToneStyle::linux_console : ToneStyle::bell);
    } else {
        screen = screen_make(OutputKind::transcript, GlyphSet::utf8, default_screen_columns, default_screen_rows);
        choose_glyphs_now();
        sound = speaker_make(ToneStyle::silent);
    }
}

// Where the cursor stands at the start: asked of the terminal the keys come
// from. A terminal that is only the screen is never asked, nor set, nor
// read: its keys belong to whoever else reads it, so the start counts as
// the bottom row, where a shell's prompt most often leaves the cursor.
void place_cursor_at_start()
{
    if (keyboard_is_terminal && screen.kind == OutputKind::terminal) {
        send_cursor_query();
        cursor.answer_pending = true;
        screen_place_cursor(screen, 1, 1);
    } else if (screen_is_terminal) {
        screen_place_cursor(screen, 1, screen.rows);
    }
}

}  // namespace

void ensure_started()
{
    if (!started) {
        console_start();
    }
}

// The foreground is noted as the process is continued, so a write costs no
// system call.
void await_foreground()
{
    if (!tty_foreground_noted() && !tty_foreground_wait(keyboard_fd)) {
        not_in_foreground();
    }
}

}  // namespace terminal_console

using namespace terminal_console;

void console_start()
{
    if (started) {
        return;
    }
    started = true;
    keyboard_is_terminal = isatty(keyboard_fd) == 1;
    screen_is_terminal = isatty(screen_fd) == 1;
    // Started in the background: the snapshot must be of the settings the
    // terminal has once it is this job's.
    if (keyboard_is_terminal && !tty_foreground_wait(keyboard_fd)) {
        not_in_foreground();
    }
    signal_guard_hold();
    open_keyboard();
    open_output();
    make_screen_and_speaker();
    signal_guard_install(keyboard_is_terminal, screen_is_terminal);
    std::atexit(finish);
    place_cursor_at_start();
}

void console_exit(std::int16_t exit_code)
{
    ensure_started();
    finish();
    std::exit(exit_code);
}
