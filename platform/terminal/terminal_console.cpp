// The console services on a POSIX terminal, or on a pipe or a file: the
// façade that does the I/O for the policies beside it.
#include "platform/console.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "platform/screen_output.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/cursor_sync.h"
#include "platform/terminal/deferred_flush.h"
#include "platform/terminal/glyph_choice.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/output_channel.h"
#include "platform/terminal/signal_guard.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_mode.h"

namespace {

constexpr int keyboard_fd = 0;
constexpr int screen_fd = 1;

// A terminal answers the position query at once; one that has not in this
// time is taken to have none.
constexpr int cursor_query_timeout_ms = 200;

bool started = false;
bool finished = false;
bool keyboard_is_terminal = false;
bool screen_is_terminal = false;
ScreenOutput screen = screen_make(OutputKind::transcript, GlyphSet::ascii, 0, 0);
Speaker sound = speaker_make(ToneStyle::silent);
bool restore_tones_added = false;
CursorSync cursor;
DeferredFlush flushing;
GlyphChoice glyph_choice;

// Writes out everything the screen shows that has not gone out yet.
void flush_output()
{
    screen_send_row(screen, output_hold());
    output_release();
    output_flush();
}

void flush_if_due()
{
    if (deferred_flush_take_due(flushing)) {
        flush_output();
    }
}

void line_end()
{
    screen_line_end(screen, output_hold());
    output_release();
}

void send_cursor_query()
{
    output_hold() += cursor_position_query;
    output_release();
    flush_output();
}

void place_cursor(CursorPlacement placement)
{
    screen_place_cursor(screen, placement.column, placement.row);
    if (placement.wrap_due) {
        line_end();
        flush_output();
    }
}

// Asks the terminal again where the cursor stands, after a resize or a
// continue. Without an answer the tracked position stands, already kept on
// the screen by the resize.
void query_cursor()
{
    send_cursor_query();
    int row = 0;
    int column = 0;
    if (key_input_take_cursor_report(cursor_query_timeout_ms, row, column)) {
        screen_place_cursor(screen, column, row);
    }
}

void take_pending_answer()
{
    if (!cursor.answer_pending) {
        return;
    }
    cursor.answer_pending = false;
    int row = 0;
    int column = 0;
    if (key_input_take_cursor_report(cursor_query_timeout_ms, row, column)) {
        place_cursor(cursor_sync_answered(cursor, row, column, screen.column, screen.row, screen.columns, screen.rows));
    } else {
        place_cursor(cursor_sync_unanswered(screen.column, screen.rows));
    }
}

void choose_glyphs_now()
{
    screen.glyphs = glyph_choice_make(glyph_choice, screen.kind, locale_is_utf8());
    if (screen.glyphs == GlyphSet::dec_graphics) {
        terminal_mode_add_restore_bytes(screen_fd, "\x1b(B");
    }
}

void take_signal_notes()
{
    if (signal_guard_take_resize()) {
        int columns = 0;
        int rows = 0;
        terminal_device_size(screen_fd, columns, rows);
        screen_resize(screen, columns, rows);
        cursor_sync_resized(cursor, keyboard_is_terminal);
    }
    if (signal_guard_take_resume()) {
        cursor_sync_resumed(cursor, keyboard_is_terminal, screen_is_terminal);
    }
}

// The terminal's settings and its screen are the job's only while it is
// the terminal's foreground job. Where nothing can make it wait for that,
// it leaves the terminal as it is.
[[noreturn]] void not_in_foreground()
{
    finished = true;
    terminal_mode_give_back();
    constexpr char message[] = "cubrix: not the terminal's foreground job\n";
    [[maybe_unused]] const ssize_t told = write(2, message, sizeof message - 1);
    _exit(1);
}

// Continued in the background, the job waits stopped until it is in the
// foreground again, as any job that touches its terminal. The foreground
// is noted as the process is continued, so a write costs no system call.
void await_foreground()
{
    if (!terminal_mode_in_foreground() && !terminal_mode_wait_for_foreground(keyboard_fd)) {
        not_in_foreground();
    }
}

// Before the program blocks for a key: the screen shows everything, and the
// cursor is asked for again after a resize or a stop. A resize or a stop is
// taken here only, between keys, so that the row an echo starts on and the
// row it ends on are told by the same screen.
void before_key_wait()
{
    await_foreground();
    take_pending_answer();
    take_signal_notes();
    if (cursor_sync_take_resync(cursor, screen.kind == OutputKind::terminal && key_input_idle())) {
        query_cursor();
    }
    if (deferred_flush_before_key_wait(flushing)) {
        flush_output();
    }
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
    key_input_give_back();
    terminal_mode_give_back();
}

// The output is gone for good (a closed pipe whose SIGPIPE is ignored, a full
// disk): the dialogue would go on unseen and end as a success, so the
// terminal is given back and the run ends as a failure.
[[noreturn]] void output_lost()
{
    finished = true;
    take_pending_answer();
    key_input_give_back();
    terminal_mode_give_back();
    constexpr char message[] = "cubrix: cannot write to the standard output\n";
    [[maybe_unused]] const ssize_t told = write(2, message, sizeof message - 1);
    _exit(1);
}

void ensure_started()
{
    if (!started) {
        console_start();
    }
}

}  // namespace

void console_start()
{
    if (started) {
        return;
    }
    started = true;
    keyboard_is_terminal = isatty(keyboard_fd) == 1;
    screen_is_terminal = isatty(screen_fd) == 1;
    const bool dumb = screen_is_terminal && terminal_device_is_dumb();
    // Started in the background: the snapshot must be of the settings the
    // terminal has once it is this job's.
    if (keyboard_is_terminal && !terminal_mode_wait_for_foreground(keyboard_fd)) {
        not_in_foreground();
    }
    signal_guard_hold();

    int erase_byte = -1;
    if (keyboard_is_terminal && terminal_mode_enter(keyboard_fd)) {
        erase_byte = terminal_mode_erase_byte();
    } else {
        keyboard_is_terminal = false;
    }
    key_input_open(keyboard_fd, keyboard_is_terminal ? KeySource::keyboard : KeySource::script, erase_byte);
    output_open(screen_fd, output_lost);
    if (keyboard_is_terminal && screen_is_terminal) {
        output_before_write(await_foreground);
    }
    flushing = deferred_flush_make(keyboard_is_terminal, screen_is_terminal);
    if (flushing.deferred) {
        key_input_before_block(flush_if_due);
    }

    if (screen_is_terminal) {
        int columns = 0;
        int rows = 0;
        terminal_device_size(screen_fd, columns, rows);
        screen = screen_make(dumb ? OutputKind::dumb_terminal : OutputKind::terminal, GlyphSet::utf8, columns, rows);
        const bool linux_console = !dumb && terminal_device_is_linux_console(screen_fd);
        sound = speaker_make(linux_console ? ToneStyle::linux_console : ToneStyle::bell);
    } else {
        screen = screen_make(OutputKind::transcript, GlyphSet::utf8, default_screen_columns, default_screen_rows);
        choose_glyphs_now();
        sound = speaker_make(ToneStyle::silent);
    }

    signal_guard_install(keyboard_is_terminal, screen_is_terminal);
    std::atexit(finish);

    if (keyboard_is_terminal && screen.kind == OutputKind::terminal) {
        send_cursor_query();
        cursor.answer_pending = true;
        screen_place_cursor(screen, 1, 1);
    } else if (screen_is_terminal) {
        screen_place_cursor(screen, 1, screen.rows);
    }
}

void console_write(std::string_view chars)
{
    ensure_started();
    if (glyph_choice_due(glyph_choice, chars)) {
        choose_glyphs_now();
    }
    const bool row_ended = screen_write(screen, chars, output_hold());
    output_release();
    cursor_sync_wrote(cursor, row_ended);
    if (row_ended) {
        output_flush();
    }
}

void console_write_char(unsigned char code)
{
    console_write(std::string_view(reinterpret_cast<const char*>(&code), 1));
}

void console_line_end()
{
    ensure_started();
    cursor_sync_line_end(cursor, screen.column);
    line_end();
    deferred_flush_line_end(flushing);
    output_flush();
}

void console_flush()
{
    ensure_started();
    if (deferred_flush_asked(flushing)) {
        flush_output();
    }
}

int console_read_key()
{
    ensure_started();
    for (;;) {
        before_key_wait();
        const int key = key_input_read();
        if (key != key_interrupted) {
            return key;
        }
    }
}

bool console_key_waiting()
{
    ensure_started();
    // Nothing at all has come yet, so no key either; else the answer to
    // the start's query must be told apart from the keys first.
    if (cursor.answer_pending && !key_input_bytes_waiting()) {
        return false;
    }
    take_pending_answer();
    return key_input_waiting();
}

bool console_wait_for_key()
{
    ensure_started();
    for (;;) {
        before_key_wait();
        const int got = key_input_wait();
        if (got != key_interrupted) {
            return got == 1;
        }
    }
}

bool console_input_is_keyboard()
{
    ensure_started();
    return keyboard_is_terminal;
}

int console_cursor_column()
{
    ensure_started();
    if (!cursor.column_exact) {
        take_pending_answer();
    }
    return screen.column;
}

int console_cursor_row()
{
    ensure_started();
    take_pending_answer();
    return screen.row;
}

void console_move_cursor(int column, int row)
{
    ensure_started();
    take_pending_answer();
    screen_move_cursor(screen, column, row, output_hold());
    output_release();
}

void console_clear_to_end_of_row()
{
    ensure_started();
    screen_clear_to_end_of_row(screen, output_hold());
    output_release();
}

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
        terminal_mode_add_restore_bytes(screen_fd, speaker_restore_bytes(sound.style));
    }
    if (screen_is_terminal) {
        flush_output();
    }
    if (sleep) {
        flush_if_due();
        terminal_device_sleep_ms(milliseconds);
    }
}

std::uint32_t console_clock()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
}

void console_exit(std::int16_t exit_code)
{
    ensure_started();
    finish();
    std::exit(exit_code);
}

// A terminal has no mouse service.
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
