// The console services that the runtime leans on: the PC text screen,
// keyboard, speaker, clock and process exit, plus the three mouse driver
// requests. One implementation is linked into each program: the real
// terminal (platform/terminal), the Windows console, the web page
// (platform/web), or the virtual screen that tests drive (platform/virtual).
//
// Characters are the screen's 8-bit codes (code page 437), rendered in the
// console's own encoding. A code written fills one cell, with five controls
// that act as on the PC instead and fill none:
//   7  BEL  rings the console's bell, where it has one
//   8  BS   the cursor one column left; in column 1 it stays; nothing erased
//   9  TAB  blanks up to the next column after a multiple of console_tab_width,
//           at most to the row's end (a blank in the last column wraps)
//   10 LF   a line end, as console_line_end writes
//   13 CR   the cursor to column 1 of its row
// Every other code below 32 is the glyph code page 437 shows for it (0 a
// blank, 1 a smiling face, 27 an arrow): never a control of the device.
// The runtime writes none of the five; its line ends go through
// console_line_end.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc_keys.h"
#include "platform/pc_screen.h"

inline constexpr int console_tab_width = 8;

// Makes the console ready; the program's start-up calls it once, before
// anything else. Installs what gives the console back on every way out.
void console_start();

// --- Standard output stream ---------------------------------------------
// Writes code page 437 characters at the cursor. A character written into
// the last column puts the cursor in column 1 of the next row at once; on
// the bottom row the screen scrolls up. What is written may wait in a
// buffer: it is out at the latest when the program next waits for a key,
// waits (console_wait) or ends; console_flush asks for it sooner.
void console_write(std::string_view chars);
void console_write_char(unsigned char code);
// Writes the line end (the cursor goes to column 1 of the next row,
// scrolling on the bottom row) and asks for a flush as console_flush does.
void console_line_end();
void console_flush();

// --- Keyboard ------------------------------------------------------------
// Returned by console_read_key when no key can ever come again (a closed
// pipe, a hung-up terminal).
inline constexpr int console_end_of_input = -1;

// Reads one key code from 0 to 255 without echo, blocking without CPU use
// until one arrives. Arrow and function keys give 0 and then their scan code
// (platform/pc_keys.h) on the next read. Ctrl-C gives 3 and never
// interrupts.
int console_read_key();
// True while at least one key code is waiting; consumes nothing.
bool console_key_waiting();
// Blocks, without CPU use, until a key code is waiting; consumes nothing.
// Returns false at end of input instead.
bool console_wait_for_key();
// True when keys come from a person at a keyboard, so that keys waiting
// before they were asked for are type-ahead; false for a piped script.
bool console_input_is_keyboard();

// --- Cursor --------------------------------------------------------------
// 1-based column and row of the cursor.
int console_cursor_column();
int console_cursor_row();
// Moves the cursor; a position off the screen is not applied.
void console_move_cursor(int column, int row);
// Clears from the cursor to the row's last column; the cursor stays.
void console_clear_to_end_of_row();

// --- Speaker, time, exit -------------------------------------------------
// Starts a tone that sounds until another tone starts or the speaker is
// switched off.
void console_tone(int hertz);
void console_speaker_off();
void console_wait(int milliseconds);
// Seconds since 00:00:00 on 1 January 1970, as a 32-bit count.
std::uint32_t console_clock();
// Writes out buffered output, gives the console back as it was found and
// ends the process with the exit code. The run ends in column 1: unless the
// cursor stands there already, a line end comes first, so that whatever
// follows on the screen (a shell's prompt) starts a row of its own.
[[noreturn]] void console_exit(std::int16_t exit_code);

// --- Mouse driver ----------------------------------------------------------
// Function 0: resets the driver; the status word is -1 when a mouse is
// present, anything else when there is none.
std::int16_t mouse_reset();
// Function 2: hides the pointer.
void mouse_hide_pointer();
// Function 3: the button-state word, one bit per button held.
std::uint16_t mouse_button_state();
// Blocks, without CPU use, until the button state may have changed.
void mouse_wait_for_event();
