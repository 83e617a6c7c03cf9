// What the Win32 console services share: the standard handles, how each is
// used, the key codes read ahead of the program and the mouse buttons seen.
#pragma once

#include <windows.h>

#include <string>

#include "platform/key_decoding/key_queue.h"
#include "platform/screen_text/flush_rule.h"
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
// When the transcript's bytes go out. Nothing writes them at a sudden end
// (a Ctrl-Break, a closed window), so ended rows go as they end.
extern FlushRule flushing;

// Key codes taken from the console's input and not yet delivered.
extern KeyQueue waiting_codes;
// The buttons held, one bit each, as the console's mouse events last said.
extern DWORD mouse_buttons;

// Takes what the console's input holds into waiting_codes and
// mouse_buttons; with block, first waits without CPU use until something
// arrives. false once the input has ended. For the console's input only.
bool take_input(bool block);

// Opens the key reader over a redirected input (windows_script_input);
// console_start does it. The keys are then key_reader_read's.
void script_input_open();

// Writes out the transcript's bytes. Program thread only.
void write_out_transcript();
// The same with the cursor's row as the screen shows it so far: for a
// flush and at the end of the run. Program thread only.
void flush_transcript();
// The flush that waits for the program to sleep, if one does.
void flush_transcript_if_due();
// Before the program blocks for a script's key: the row being typed goes
// out too, whatever came before, as on a POSIX terminal.
void flush_transcript_before_block();
// Puts the console modes back as console_start found them; safe from any
// thread and more than once.
void give_console_modes_back();

}  // namespace windows_console
