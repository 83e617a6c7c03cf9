// The standard output's buffer. Bytes gather here and are written with as
// few system calls as possible: a line with one write, a script's transcript in blocks.
#pragma once

#include <string>

// on_lost is called when a write fails for good; it does not return.
void output_open(int fd, void (*on_lost)());

// Called before the waiting bytes are written, never from a signal
// handler; it may block, or end the process.
void output_before_write(void (*hook)());

// The bytes waiting to be written. Append only between output_hold() and
// output_release(), so that a signal handler never reads it half changed.
std::string& output_hold();
void output_release();

// Writes out everything waiting. A broken output drops it and calls on_lost.
void output_flush();
// The same from a signal handler, unless the buffer is being changed.
void output_flush_from_signal();
