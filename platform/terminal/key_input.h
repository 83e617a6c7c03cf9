// The keys of standard input: read from the terminal or the script, decoded,
// and queued until the program takes them. Nothing is read past the key
// being decoded: type-ahead stays in the terminal and the rest of a pipe
// stays in the pipe for whoever reads next, and a regular file read in
// blocks gets its offset set back to just after the last key taken.
#pragma once

#include "platform/key_decoding/key_decoder.h"

// Returned while a signal came in the middle of a wait; ask again.
inline constexpr int key_interrupted = -2;

inline constexpr int escape_timeout_ms = key_decoder_escape_timeout_ms;

void key_input_open(int fd, KeySource source, int erase_byte);

// One key code, console_end_of_input, or key_interrupted.
int key_input_read();
// A key code is waiting, or bytes that will surely give one.
bool key_input_waiting();
// Blocks until a key is waiting: 1, or 0 at end of input, or
// key_interrupted. Right after a script's CR any byte counts, unread: it
// may be the CR's LF, which only the next key read takes.
int key_input_wait();

// Called just before the input blocks for bytes (never for a regular file,
// which does not block, nor for a pipe at its end); key_input_open clears it.
void key_input_before_block(void (*hook)());

// Bytes have come that are not decoded yet, or keys are queued; consumes
// and decodes nothing, never blocks.
bool key_input_bytes_waiting();

// Nothing is held or queued, so a cursor query may go out now.
bool key_input_idle();
// Reads the answer to a cursor query sent just before, for at most the
// timeout; keys typed around it are kept for decoding in their order.
bool key_input_take_cursor_report(int timeout_ms, int& row, int& column);

// Sets a regular file's offset back to just after the last key taken.
// Async-signal-safe; once only.
void key_input_give_back();
