// The keys a console has made of its input and the program has not read
// yet, oldest first, each with the input offset just after its last byte
// (0 where the input has none: the Windows console's key events, the web
// page's chunks).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

struct QueuedKey {
    int code;
    std::int64_t end;
};

struct KeyQueue {
    std::deque<QueuedKey> keys;
};

void key_queue_push(KeyQueue& queue, int code, std::int64_t end);
// Codes from 0 to 255, one a byte, that have no offsets.
void key_queue_push_codes(KeyQueue& queue, std::string_view codes);
bool key_queue_empty(const KeyQueue& queue);
// Takes the oldest key off a queue that holds at least one.
QueuedKey key_queue_take(KeyQueue& queue);
void key_queue_clear(KeyQueue& queue);
