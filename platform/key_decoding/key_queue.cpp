/*
 * A first-in, first-out queue over a deque: pushes go to the back, takes come from the front.
 */
#include "platform/key_decoding/key_queue.h"

void key_queue_push(KeyQueue& queue, int code, std::int64_t end)
{
    queue.keys.push_back({code, end});
}

void key_queue_push_codes(KeyQueue& queue, std::string_view codes)
{
    for (const char code : codes) {
        // The cast keeps codes 128 to 255 positive where char is signed.
        queue.keys.push_back({static_cast<unsigned char>(code), 0});
    }
}

bool key_queue_empty(const KeyQueue& queue)
{
    return queue.keys.empty();
}

QueuedKey key_queue_take(KeyQueue& queue)
{
    const QueuedKey key = queue.keys.front();
    queue.keys.pop_front();
    return key;
}

void key_queue_clear(KeyQueue& queue)
{
    queue.keys.clear();
}
