// Start and end of a run on the Win32 console: raw input, legacy output
// (so that a character in the last column wraps at once, as on a PC), and
// the modes given back on every way out.
#include <atomic>
#include <cstdlib>

#include "platform/console.h"
#include "platform/key_decoding/key_reader.h"
#include "platform/windows/windows_console_state.h"

namespace windows_console {

HANDLE input_handle = INVALID_HANDLE_VALUE;
HANDLE output_handle = INVALID_HANDLE_VALUE;
bool input_is_console = false;
bool output_is_console = false;
ScreenOutput transcript =
    screen_make(OutputKind::transcript, GlyphSet::ascii, default_screen_columns, default_screen_rows);
std::string transcript_bytes;
FlushRule flushing;

namespace {

DWORD saved_input_mode = 0;
DWORD saved_output_mode = 0;
std::atomic<bool> modes_changed{false};

// The end of a run: the shell's prompt gets a row of its own, and a
// transcript ends with a line end as a text file does.
void finish_output()
{
    if (console_cursor_column() != 1) {
        console_line_end();
    }
    flush_transcript();
}

void give_console_back_at_exit()
{
    finish_output();
    key_reader_give_back();
    give_console_modes_back();
}

// Ctrl-C is a key: should a Ctrl-C event come all the same (sent by another
// process, or by a console that keeps the terminal's interrupt key), it goes
// into the console's input as the key it stands for.
bool deliver_as_key(DWORD event)
{
    if (event != CTRL_C_EVENT || !input_is_console) {
        return false;
    }
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = 'C';
    record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(key_ctrl_c);
    record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
    DWORD written = 0;
    return WriteConsoleInputW(input_handle, &record, 1, &written) != 0 && written == 1;
}

// Ctrl-Break, a closed window or a logoff still end the process the
// default way, but not before the console has its modes back.
BOOL WINAPI on_console_event(DWORD event)
{
    if (deliver_as_key(event)) {
        return TRUE;
    }
    give_console_modes_back();
    return FALSE;
}

bool console_mode_of(HANDLE handle, DWORD& mode)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

void give_console_modes_back()
{
    if (!modes_changed.exchange(false)) {
        return;
    }
    // The extended flag makes the console take the saved quick-edit bit.
    if (input_is_console) {
        SetConsoleMode(input_handle, saved_input_mode | ENABLE_EXTENDED_FLAGS);
    }
    if (output_is_console) {
        SetConsoleMode(output_handle, saved_output_mode);
    }
}

void write_out_transcript()
{
    if (output_is_console || transcript_bytes.empty()) {
        return;
    }
    const char* next = transcript_bytes.data();
    std::size_t left = transcript_bytes.size();
    while (left > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(left < 65536 ? left : 65536);
        if (!WriteFile(output_handle, next, chunk, &written, nullptr) || written == 0) {
            break;
        }
        next += written;
        left -= written;
    }
    transcript_bytes.clear();
}

void flush_transcript()
{
    if (output_is_console) {
        return;
    }
    screen_send_row(transcript, transcript_bytes);
    write_out_transcript();
}

void flush_transcript_if_due()
{
    if (flush_rule_take_due(flushing)) {
        flush_transcript();
    }
}

void flush_transcript_before_block()
{
    flush_rule_take_due(flushing);
    flush_transcript();
}

}  // namespace windows_console

using namespace windows_console;

void console_start()
{
    input_handle = GetStdHandle(STD_INPUT_HANDLE);
    output_handle = GetStdHandle(STD_OUTPUT_HANDLE);

    DWORD mode = 0;
    if (console_mode_of(input_handle, mode)) {
        input_is_console = true;
        saved_input_mode = mode;
        // Processed input off: Ctrl-C arrives as the key 3 and fires no
        // handler. Quick edit off, or the mouse would select text instead of
        // reporting its buttons. Virtual-terminal input off, so that the
        // arrows come as virtual keys.
        DWORD raw =
            mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                       ENABLE_WINDOW_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_VIRTUAL_TERMINAL_INPUT);
        raw |= ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS;
        SetConsoleMode(input_handle, raw);
    } else {
        script_input_open();
    }
    if (console_mode_of(output_handle, mode)) {
        output_is_console = true;
        saved_output_mode = mode;
        // With virtual-terminal processing on, the console defers the wrap
        // after the last column; the runtime's row rule needs it at once.
        DWORD legacy = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
        legacy &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
        SetConsoleMode(output_handle, legacy);
    } else {
        // Box characters as UTF-8, else as ASCII stand-ins.
        transcript.glyphs = GetConsoleOutputCP() == CP_UTF8 ? GlyphSet::utf8 : GlyphSet::ascii;
        transcript.crlf_transcript = true;
    }
    modes_changed = input_is_console || output_is_console;
    // Only a script's reader tells when it would block.
    flushing = flush_rule_make(input_is_console, output_is_console, false, !input_is_console);
    // Only a read that would block lets the transcript waiting for it out,
    // the row being typed too: a script's next key is mostly in the pipe
    // already, and a pipe at its end has nobody to show a half row to.
    if (!input_is_console) {
        key_reader_before_block(flush_transcript_before_block);
    }

    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::atexit(give_console_back_at_exit);
}

void console_exit(std::int16_t exit_code)
{
    finish_output();
    key_reader_give_back();
    give_console_modes_back();
    std::exit(exit_code);
}
