#include "runtime/random.h"

#include "platform/console.h"

std::uint32_t random_state = 1;

namespace {

// Only the low half of the state can be seeded; the high half is cleared so
// that equal seeds always give equal sequences.
void seed_low_bits(std::uint16_t seed)
{
    random_state = seed;
}

}  // namespace

std::int16_t next_random()
{
    // Unsigned, so the step wraps modulo 2^32 as the generator requires.
    random_state = random_state * 22695477u + 1u;
    return static_cast<std::int16_t>((random_state >> 16) & 0x7FFFu);
}

std::int16_t random_below(std::int16_t n)
{
    const std::int32_t draw = next_random();
    // |n * draw| <= 32768 * 32767, so the product fits in 32 bits; the
    // division truncates toward zero, which keeps negative ranges mirrored.
    const std::int32_t product = static_cast<std::int32_t>(n) * draw;
    return static_cast<std::int16_t>(product / 32768);
}

void randomize()
{
    seed_low_bits(static_cast<std::uint16_t>(console_clock() & 0xFFFFu));
}

void seed_random(std::int16_t seed)
{
    seed_low_bits(static_cast<std::uint16_t>(seed));
}
