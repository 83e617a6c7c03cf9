/*
 * Pops the front byte, read as unsigned so 255 stays 255.
 */
#include "platform/key_queue/key_queue.h"

int key_queue_take(std::string& queue)
{
    const auto code = static_cast<unsigned char>(queue.front());
    queue.erase(0, 1);
    return code;
}
