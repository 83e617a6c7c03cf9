// The runtime's random numbers: a 32-bit linear congruential generator with
// 15-bit draws, scaled to a range.
#pragma once

#include <cstdint>

// 1 at program start.
extern std::uint32_t random_state;

// One step of the generator: a draw from 0 to 32767.
std::int16_t next_random();
// 0 to n - 1 for n >= 1, 0 for n = 0, n + 1 to 0 for n <= -1; one step always.
std::int16_t random_below(std::int16_t n);
// Seeds the generator from the clock's seconds count.
void randomize();
// Seeds the low 16 bits of the state and clears the high ones.
// Kept as one of the generator's operations; only the tests call it.
void seed_random(std::int16_t seed);
