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

// Takes what the input holds into waiting_codes and mouse_buttons; with
// block, first waits without CPU use until something arrives. false once
// the input has ended.
bool take_input(bool block);

// Writes out the transcript's bytes. Program thread only.
void write_out_transcript();
// The same with the cursor's row as the screen shows it so far: for a
// flush and at the end of the run. Program thread only.
void flush_transcript();
// Puts the console modes back as console_start found them; safe from any
// thread and more than once.
void give_console_modes_back();

}  // namespace windows_console
