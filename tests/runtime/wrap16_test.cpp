/*
 * Checks the conversion of 32-bit patterns to signed 16-bit values, first on bare patterns and
 * then on the results of sums, differences and products.
 */
#include "runtime/wrap16.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Usable where a constant is needed, as the helpers are constexpr.
static_assert(wrap16(unsigned_bits(32767) + unsigned_bits(1)) == -32768);

TEST(Wrap16, ReadsTheLowSixteenBitsAsSigned)
{
    struct Case {
        std::uint32_t bits;
        std::int16_t value;
    };
    // Bits above the low sixteen are dropped, so 65541 reads as 5. When the low sixteen make 32768
    // or more, 65536 is taken off, so 65535 reads as -1.
    const Case cases[] = {
        {0u, 0},          {32767u, 32767},       {32768u, -32768},  {65535u, -1},          {65536u, 0},
        {65536u + 5u, 5}, {0xFFFF8000u, -32768}, {0xFFFFFFFFu, -1}, {0x12345678u, 0x5678},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap16(c.bits), c.value) << "bits " << c.bits;
    }
}

TEST(Wrap16, SumsDifferencesAndProductsOfSignedValuesWrapAsOnSixteenBits)
{
    struct Case {
        std::int32_t first;
        char operation;
        std::int32_t second;
        std::int16_t wrapped;
    };
    const Case cases[] = {
        {32767, '+', 1, -32768},  {-32768, '-', 1, 32767}, {-1, '+', 1, 0},           {1, '-', 2, -1},
        {-32768, '+', -32768, 0}, {300, '*', 300, 24464},  {-32768, '*', -1, -32768}, {-300, '*', 300, -24464},
        {32768, '+', 0, -32768},  {-1, '*', -1, 1},        {255, '*', 257, -1},       {-40000, '+', 0, 25536},
    };
    for (const Case& c : cases) {
        // The arithmetic is done on unsigned values, where overflow wraps by definition instead of
        // being undefined: 300 * 300 is 90000, and less 65536 it leaves 24464.
        const std::uint32_t a = unsigned_bits(c.first);
        const std::uint32_t b = unsigned_bits(c.second);
        const std::uint32_t bits = c.operation == '+' ? a + b : c.operation == '-' ? a - b : a * b;
        EXPECT_EQ(wrap16(bits), c.wrapped) << c.first << ' ' << c.operation << ' ' << c.second;
    }
}

}  // namespace
