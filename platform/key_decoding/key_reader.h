// The keys of a terminal or a script, read from a byte source
// (byte_source.h), decoded, and queued until the program takes them, the
// same on every system. Nothing is read past the key being decoded: a
// terminal's type-ahead and the rest of a pipe stay where they are for
// whoever reads next, and a regular file read in blocks gets its offset
// set back to just after the last key taken.
#pragma once

#include <cstddef>

#include "platform/key_decoding/byte_source.h"
#include "platform/key_decoding/key_decoder.h"

// Returned while a signal came in the middle of a wait; ask again.
inline constexpr int key_reader_interrupted = source_interrupted;

// Starts reading the source afresh. Before any signal handler that gives
// the input back is installed: the handler reads the source as set here.
void key_reader_open(const ByteSource& source, KeySource kind, int erase_byte);

// One key code, console_end_of_input, or key_reader_interrupted.
int key_reader_read();
// A key code is waiting, or bytes that will surely give one.
bool key_reader_waiting();
// Blocks until a key is waiting: 1, or 0 at end of input, or
// key_reader_interrupted. Right after a script's CR any byte counts,
// untaken: it may be the CR's LF, which only the next key read takes; a
// source that sees an LF there alone reads past it and waits on.
int key_reader_wait();

// Called just before the input blocks for bytes (never for a regular file,
// which does not block, nor for a pipe at its end); key_reader_open clears
// it.
void key_reader_before_block(void (*hook)());

// Bytes have come that are not decoded yet, or keys are queued; consumes
// and decodes nothing, never blocks.
bool key_reader_bytes_waiting();
// Nothing is held or queued.
bool key_reader_idle();

// What key_reader_pick looks for among the bytes read and not decoded yet:
// the span it found, with a length of 0 for none yet.
struct BytesFound {
    std::size_t start;
    std::size_t length;
};

// Reads a read at a time for at most timeout_ms until find spots its span
// among the bytes read and not decoded yet; the span is cut out of them,
// and the bytes around it are decoded later in their order. False when the
// time ran out, or the input ended, first.
bool key_reader_pick(int timeout_ms, BytesFound (*find)(const unsigned char* bytes, std::size_t count, void* context),
                     void* context);
// A cursor report may still come, late: it is then dropped whole.
void key_reader_expect_late_report();

// Sets a regular file's offset back to just after the last key taken, or
// takes a peeked pipe's bytes up to there. Async-signal-safe: it reads only
// what key_reader_open settled and the last key's end; once only.
void key_reader_give_back();
// Takes a peeked pipe's bytes up to the end of the last key taken, so that
// what the input still holds matches what the program has answered; for
// any other source it does nothing.
void key_reader_take_keys();
