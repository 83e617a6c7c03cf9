// When written output goes out, on every console that writes a screen or a
// transcript through a buffer: the POSIX terminal and the Windows console.
// With a script for keys and a pipe or a file for the screen nobody
// watches each line: the output waits until the program would block for a
// key, sleeps or ends (or flush_rule_block_bytes have gathered), and then
// leaves in one write, so a reader at the other end still has everything
// before it is waited on. With a person typing at a keyboard that tells
// when its read would block, the output waits the same way while more keys
// are already waiting (a paste), and goes just before the block: a single
// key typed has none behind it and is echoed at once. With a script for
// keys and a person at the screen each line, and each flush asked for, goes
// at once. The console does the writing.
#pragma once

#include <cstddef>

// Beyond this much waiting output is written out anyway.
inline constexpr std::size_t flush_rule_block_bytes = std::size_t{64} * 1024;

struct FlushRule {
    bool deferred = false;  // the output waits for the program to block
    // Ended rows wait with the rest. Where nothing writes them out at a
    // sudden end (the Windows console has no signal handler that does), they
    // go as they end, and only the row being typed waits.
    bool rows_wait = true;
    bool due = false;  // output is waiting for the program to block
};

// keyboard_tells_block: the console is told just before a read of keys
// would block (a script's reader, and the POSIX terminal's).
FlushRule flush_rule_make(bool keyboard_is_person, bool screen_is_person, bool rows_wait, bool keyboard_tells_block);

// The program asks for a flush: true when it goes out now.
bool flush_rule_asked(FlushRule& rule);
// A row ended, by a line end or a wrap: true when the ended rows go now.
bool flush_rule_row_ended(FlushRule& rule);
// The program is about to block or sleep: true, once, when a flush waits.
bool flush_rule_take_due(FlushRule& rule);
// Before a key is waited for: true when everything goes out, as a person
// watches the output even when it is not the terminal (cubrix | tee log).
bool flush_rule_before_key_wait(const FlushRule& rule);
// So much output waits that it goes out now.
bool flush_rule_full(std::size_t waiting);
