// When written output goes out. With a script for keys and a pipe or a file
// for the screen nobody watches each line: the output waits in the buffer
// until the program would block for a key, sleeps or ends (or the buffer is
// full) and then leaves in one write, so a reader at the other end still
// has everything before it is waited on. For a person at the keyboard or
// the screen each line, and each flush asked for, goes at once. The console
// does the writing.
#pragma once

struct DeferredFlush {
    bool deferred = false;  // no person at either end
    bool due = false;       // output is waiting for the program to block
};

DeferredFlush deferred_flush_make(bool keyboard_is_terminal, bool screen_is_terminal);

// The program asks for a flush: true when it goes out now.
bool deferred_flush_asked(DeferredFlush& flush);
// A row ended, by a line end or a wrap: true when the output goes now.
bool deferred_flush_row_ended(DeferredFlush& flush);
// The program is about to block or sleep: true, once, when a flush waits.
bool deferred_flush_take_due(DeferredFlush& flush);
// Before a key is waited for: true when everything goes out, as a person
// watches the output even when it is not the terminal (cubrix | tee log).
bool deferred_flush_before_key_wait(const DeferredFlush& flush);
