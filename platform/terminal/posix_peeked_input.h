// A script's pipe or stream socket read at a block reader's speed while
// nothing past the keys taken leaves it: its bytes are copied without
// being taken (tee(2) into a pipe of the program's own, recv with
// MSG_PEEK), the keys are decoded from the copy, and only their bytes are
// read from the input itself: before a wait would block, as the output
// goes out, at the end and from a signal handler. On Linux; elsewhere, and
// once a copy fails, the descriptor is read a byte at a time again.
#pragma once

#include <cstdint>

// Not peeking (any more): the caller reads the descriptor itself.
inline constexpr int peeked_unused = -3;
// Every byte copied has been given and taken from the descriptor, which
// is left to the caller to wait on or read.
inline constexpr int peeked_nothing_yet = -4;

// Starts peeking at the descriptor if it is a pipe or a stream socket;
// false when it is neither or cannot be peeked at.
bool peeked_input_open(int fd);

// Reads the descriptor a byte at a time from now on, all that was given
// taken from it: where bytes are cut out of what was read (a cursor
// report), the keys' offsets would no longer be the input's.
void peeked_input_stop();

// Bytes a read gives now without blocking, or peeked_unused.
int peeked_input_available();
// The next byte without giving it, or -1 when none is there yet.
int peeked_input_peek();
// Before a wait on the descriptor: 1 when a read will not block (bytes, or
// the end), peeked_nothing_yet when the descriptor is to be waited on, or
// peeked_unused.
int peeked_input_ready();
// At most count bytes given from the copy; 0 at the end;
// peeked_nothing_yet or peeked_unused.
int peeked_input_read(unsigned char* bytes, int count);
// The caller read count bytes from the descriptor itself after
// peeked_nothing_yet: they count as given and taken.
void peeked_input_taken_by_read(int count);
// Takes the input's bytes up to this many past the open. Async-signal-safe.
void peeked_input_take(std::int64_t end);
// The input's writer has gone and it holds nothing past the count bytes
// not given yet.
bool peeked_input_ends_after(int count);
