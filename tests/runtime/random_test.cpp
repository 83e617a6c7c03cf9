/*
 * Checks the random generator: its stepping, the bits it draws, scaling to a range and seeding
 * from a number or the clock. All tests share the global random_state, which moves on with every
 * draw. To test a chosen draw, the helpers run the step backwards and store the state that comes
 * just before it. The expected figures then follow from integer arithmetic, with no need to search
 * for a fitting seed.
 */
#include "runtime/random.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "tests/support/scenario.h"

namespace {

constexpr std::uint32_t multiplier = 22695477u;

// The multiplier's inverse modulo 2^32 (Newton's iteration doubles the
// number of correct low bits each round), to step the generator backwards.
constexpr std::uint32_t inverse_multiplier()
{
    // The square of an odd number is 1 modulo 8, so the multiplier is its own inverse in the
    // lowest three bits. The rounds raise that to 6, 12, 24 and 48 bits, so five are enough for
    // 32.
    std::uint32_t x = multiplier;
    for (int i = 0; i < 5; ++i) {
        x *= 2u - multiplier * x;
    }
    return x;
}
static_assert(multiplier * inverse_multiplier() == 1u);

// Puts the generator where its next step makes the given state.
void prepare_next_state(std::uint32_t next_state)
{
    // Solves next = state * multiplier + 1 for the state. Unsigned arithmetic wraps modulo 2^32,
    // as the inverse requires.
    random_state = (next_state - 1u) * inverse_multiplier();
}

// Puts the generator where its next step draws exactly `draw`.
void prepare_draw(std::int16_t draw)
{
    // The draw must not be negative; 0 to 32767 fill bits 16 to 30 and leave the low half zero.
    prepare_next_state(static_cast<std::uint32_t>(draw) << 16);
}

std::vector<int> draws(int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(next_random());
    }
    return result;
}

}  // namespace

using RandomNumbers = ScenarioTest;

TEST_F(RandomNumbers, FromTheStartStateDrawsTheKnownSequence)
{
    EXPECT_EQ(draws(8), (std::vector<int>{346, 130, 10982, 1090, 11656, 7117, 17595, 6415}));
}

TEST_F(RandomNumbers, SixSidedScalingOfTheKnownSequence)
{
    std::vector<int> faces;
    for (int i = 0; i < 8; ++i) {
        faces.push_back(random_below(6));
    }
    // A result is n * draw / 32768 without its fraction: 10982 * 6 = 65892 gives 2, and 17595 * 6
    // = 105570 gives 3.
    EXPECT_EQ(faces, (std::vector<int>{0, 0, 2, 0, 2, 1, 3, 1}));
}

TEST_F(RandomNumbers, DrawsAreBitsSixteenToThirtyOfTheNewState)
{
    // Bit 31 and the low 16 bits are set and must not reach the draw.
    prepare_next_state(0x9234FFFFu);
    EXPECT_EQ(next_random(), 0x1234);
    EXPECT_EQ(random_state, 0x9234FFFFu);
}

TEST_F(RandomNumbers, SeedingSetsOnlyTheLowHalfAndClearsTheHighHalf)
{
    struct Case {
        std::int16_t seed;
        std::uint32_t state;
    };
    for (const Case c : {Case{0, 0u}, Case{-1, 65535u}, Case{1, 1u}, Case{-32768, 32768u}, Case{32767, 32767u}}) {
        // Fills the high half so the test sees it cleared. Seed -1 must give 65535, which means
        // its sign is not extended into the upper bits.
        random_state = 0xDEAD0000u;
        seed_random(c.seed);
        EXPECT_EQ(random_state, c.state) << "seed " << c.seed;
    }
}

TEST_F(RandomNumbers, SeedZeroDrawsZeroThenTheStartSequence)
{
    seed_random(0);
    // State 0 steps to 1 and draws 0. The next step gives 22695478, and 22695478 / 65536 is 346.
    EXPECT_EQ(draws(4), (std::vector<int>{0, 346, 130, 10982}));
}

TEST_F(RandomNumbers, ScaledResultsAtChosenDraws)
{
    struct Case {
        std::int16_t n;
        std::int16_t draw;
        std::int16_t result;
    };
    // The extremes stay inside the range: 32767 * 32767 / 32768 drops to 32766. For n = 2 the
    // result changes exactly at 16384, half of 32768.
    const Case cases[] = {
        {6, 17595, 3},
        {-6, 17595, -3},
        {32767, 32767, 32766},
        {-32768, 32767, -32767},
        {-32768, 0, 0},
        {-32768, 1, -1},
        {32767, 0, 0},
        {2, 16383, 0},
        {2, 16384, 1},
        // Truncation toward zero, not a shift: -1 * 1 / 32768 is 0.
        {-2, 16384, -1},
        {-2, 16383, 0},
        {-32767, 1, 0},
    };
    for (const Case& c : cases) {
        prepare_draw(c.draw);
        EXPECT_EQ(random_below(c.n), c.result) << "n " << c.n << ", draw " << c.draw;
    }
}

TEST_F(RandomNumbers, DegenerateRangesGiveZeroButStillStep)
{
    // With these n the product stays below 32768 in size, so each result is 0.
    for (const std::int16_t n : {std::int16_t{0}, std::int16_t{1}, std::int16_t{-1}}) {
        random_state = 1;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(random_below(n), 0) << "n " << n;
        }
        // Eight steps were taken: the ninth draw from state 1 follows.
        std::uint32_t expected = 1;
        for (int i = 0; i < 8; ++i) {
            expected = expected * multiplier + 1u;
        }
        EXPECT_EQ(random_state, expected) << "n " << n;
    }
}

TEST_F(RandomNumbers, SixSidedFacesOverEveryDraw)
{
    std::array<int, 6> counts{};
    std::array<int, 6> negative_counts{};
    for (int r = 0; r <= 32767; ++r) {
        prepare_draw(static_cast<std::int16_t>(r));
        const int face = random_below(6);
        // These must stop the test at once, because face is used as an array index just below.
        ASSERT_GE(face, 0);
        ASSERT_LE(face, 5);
        ++counts[static_cast<std::size_t>(face)];
        // The first call has moved the state on, so the same draw is prepared again.
        prepare_draw(static_cast<std::int16_t>(r));
        const int mirrored = random_below(-6);
        ASSERT_EQ(mirrored, -face) << "draw " << r;
        ++negative_counts[static_cast<std::size_t>(-mirrored)];
    }
    // 32768 = 6 * 5461 + 2, so two faces get one draw more: face 0 with draws 0 to 5461 and face 3
    // with 16384 to 21845.
    EXPECT_EQ(counts, (std::array<int, 6>{5462, 5461, 5461, 5462, 5461, 5461}));
    EXPECT_EQ(negative_counts, counts);
}

TEST_F(RandomNumbers, RandomizeUsesTheClocksLowSixteenBits)
{
    virtual_console::set_clock(1700000000u);
    randomize();
    EXPECT_EQ(random_state, 1700000000u & 0xFFFFu);
    const std::vector<int> first = draws(4);

    // Adding a multiple of 65536 leaves the low 16 bits at 61696, so the same sequence must come
    // again.
    virtual_console::set_clock(1700000000u + 65536u * 3u);
    randomize();
    EXPECT_EQ(draws(4), first);

    // One second more changes the low half to 61697, and the draws part from the first sequence.
    virtual_console::set_clock(1700000001u);
    randomize();
    EXPECT_NE(draws(4), first);
}
