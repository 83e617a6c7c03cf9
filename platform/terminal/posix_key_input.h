// The keys of standard input on a POSIX system: its descriptor as the key
// reader's byte source (platform/key_decoding/key_reader.h, which the
// console reads its keys from), and the terminal's answer to a cursor
// query picked out from among the keys typed around it.
#pragma once

#include "platform/key_decoding/key_reader.h"

// Opens the key reader over the descriptor: a terminal's raw keys, or a
// script's bytes.
void key_input_open(int fd, KeySource source, int erase_byte);

// Reads the answer to a cursor query sent just before, for at most the
// timeout; keys typed around it are kept for decoding in their order. An
// answer that does not come in time is dropped whole should it come later.
bool key_input_take_cursor_report(int timeout_ms, int& row, int& column);
