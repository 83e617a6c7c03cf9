// 16-bit registers wrap rather than overflow. Such arithmetic is worked on
// unsigned 32-bit values, whose sums, differences and products keep the
// right low 16 bits, and read back as a signed value at the end.
#pragma once

#include <cstdint>

// A value's bits for that arithmetic; a negative value wraps modulo 2^32.
constexpr std::uint32_t unsigned_bits(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

// The low 16 bits, read as a signed value from -32768 to 32767.
constexpr std::int16_t wrap16(std::uint32_t bits)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xFFFFu));
}
