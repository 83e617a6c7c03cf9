// When a flush the program asks for goes out. With a script for keys and a
// pipe or a file for the screen, it waits for the next line end, or for the
// moment the program would block or sleep: so a prompt and the answer
// echoed behind it leave in one write, and a reader at the other end still
// gets the prompt before it is waited on. For a person at the keyboard or
// the screen it goes at once. The console does the writing.
#pragma once

struct DeferredFlush {
    bool deferred = false;  // no person at either end
    bool due = false;       // a flush asked for has not gone out yet
};

DeferredFlush deferred_flush_make(bool keyboard_is_terminal, bool screen_is_terminal);

// The program asks for a flush: true when it goes out now.
bool deferred_flush_asked(DeferredFlush& flush);
// A line end went out with everything before it.
void deferred_flush_line_end(DeferredFlush& flush);
// The program is about to block or sleep: true, once, when a flush waits.
bool deferred_flush_take_due(DeferredFlush& flush);
// Before a key is waited for: true when everything goes out, as a person
// watches the output even when it is not the terminal (cubrix | tee log).
bool deferred_flush_before_key_wait(const DeferredFlush& flush);
