// What the Win32 console services share: the standard handles, how each is
// used, the key codes read ahead of the program and the mouse buttons seen.
#pragma once

#include <windows.h>

#include <string>

#include "platform/screen_text/screen_output.h"

namespace windows_console {

extern HANDLE input_handle;
extern HANDLE output_handle;
// false when redirected: keys are then the input's bytes, and the output is
// a transcript.
extern bool input_is_console;
extern bool output_is_console;
// The screen that a redirected output is a plain transcript of, and the
// transcript's bytes not written out yet.
extern ScreenOutput transcript;
extern std::string transcript_bytes;

// Key codes taken from the input and not yet delivered, oldest first.
extern std::string waiting_codes;
// The buttons held, one bit each, as the console's mouse events last said.
extern DWORD mouse_buttons;

// Takes what the console's input holds into waiting_codes and
// mouse_buttons; with block, first waits without CPU use until something
// arrives. false once the input has ended. For the console's input only.
bool take_input(bool block);

// The keys of a redirected input (windows_script_input): opened by
// console_start; the others are console_read_key, console_key_waiting and
// console_wait_for_key for a script.
void script_input_open();
int script_input_read();
bool script_input_waiting();
bool script_input_wait();
// Sets a file's position back to just after the last key taken, for
// whoever reads it next. Once only.
void script_input_give_back();

// Writes out the transcript's bytes. Program thread only.
void write_out_transcript();
// The same with the cursor's row as the screen shows it so far: for a
// flush and at the end of the run. Program thread only.
void flush_transcript();
// With keys from a script nobody watches each row: the cursor's row goes
// out before the program sleeps, if a row ended or a flush was asked since
// it last went out, and before it blocks for a key whatever came before,
// as on a POSIX terminal.
// transcript_row_ended says that one did.
void transcript_row_ended();
void flush_transcript_if_due();
// Puts the console modes back as console_start found them; safe from any
// thread and more than once.
void give_console_modes_back();

}  // namespace windows_console
