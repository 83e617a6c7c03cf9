// The clock of every console that runs on a real system (the terminal, the
// Windows console, the web page): the C library's seconds since 1970, cut
// to 32 bits. The virtual screen keeps a clock of its own that tests set.
#include <cstdint>
#include <ctime>

#include "platform/console.h"

std::uint32_t console_clock()
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
}
