// The standard output's buffer. Bytes gather here and are written with as
// few system calls as possible: a line with one write, a script's transcript in blocks.
// A pipe or a terminal takes them in pieces that end behind a row, so that
// what reaches a reader who stops ends with a whole row.
#pragma once

#include <string>

// on_lost is called when a write fails for good; it does not return.
void output_open(int fd, void (*on_lost)());

// Called before the waiting bytes are written, never from a signal
// handler; it may block, or end the process.
void output_before_write(void (*hook)());

// Bytes are appended to the string between output_hold() and
// output_release(); they join the waiting bytes whole at the release, so
// that a signal handler never sees half of what is being added.
std::string& output_hold();
void output_release();

// Writes out everything waiting. A broken output drops it and calls on_lost.
void output_flush();
// The same from a signal handler, which must not wait: writes what the
// output takes at once of the bytes released and not written yet, and
// nothing while a write of them is under way.
void output_flush_from_signal();
