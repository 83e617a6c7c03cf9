/*
 * Checks the dice roller by choosing the clock instead of replacing the generator. A helper tries
 * seeds on the real generator until the wanted roll comes out, the virtual clock is set to a
 * reading with that seed in its low 16 bits, and the program, seeding itself from the clock, then
 * makes the same roll. Searching and predicting work on the same global random_state as the
 * program, so they are done before reset_runtime and the run. Screen rows and raw output are both
 * compared, since a trailing space shows only in the latter.
 */
#include "app/dice_roller.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "runtime/random.h"
#include "tests/app/program_session.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;
using namespace session;

namespace {

// A clock reading of a plausible date; the program seeds from its low 16 bits.
constexpr std::uint32_t some_day = 0x65000000u;

// Has to match the program's own roll, or the seeds found with it would be wrong. Six sides give 0
// to 5 plus 1; -6 sides give -5 to 0 plus 1, so -4 to 1. The sum stays within 16 bits, as
// random_below gives at most 32766.
std::int16_t roll(std::int16_t sides)
{
    return static_cast<std::int16_t>(random_below(sides) + 1);
}

// The low 16 bits of some_day are zero, so the OR puts the seed there unchanged: seed 48 gives
// 0x65000030, of which randomize keeps 48.
std::uint32_t clock_with_seed(std::uint16_t seed)
{
    return some_day | seed;
}

// The first seed whose sequence satisfies the wish, found by rolling with
// the generator itself rather than by trusting hard-coded numbers.
std::uint16_t seed_where(const std::function<bool()>& rolls_match)
{
    // The counter is wider than the seed on purpose: a 16-bit one would wrap from 65535 to 0 and
    // the loop would not end when no seed matches.
    for (std::uint32_t seed = 0; seed <= 0xFFFFu; ++seed) {
        // Seeds above 32767 pass through the signed parameter as negative values and come out
        // whole: 65535 goes in as -1, and seed_random turns it back into 65535. Each try starts
        // afresh here, so the predicate sees the first draws after seeding and must not seed by
        // itself.
        seed_random(static_cast<std::int16_t>(static_cast<std::uint16_t>(seed)));
        if (rolls_match()) {
            return static_cast<std::uint16_t>(seed);
        }
    }
    ADD_FAILURE() << "no seed gives the wanted rolls";
    return 0;
}

// For 6 sides and a wanted 4 the search stops at seed 48: its first draw is 16622, 6 * 16622 /
// 32768 truncates to 3, and adding 1 gives 4. Seed 47 draws 16276, which still rolls 3.
std::uint16_t seed_for_first_roll(std::int16_t sides, std::int16_t wanted)
{
    return seed_where([=] { return roll(sides) == wanted; });
}

// The generator's state after the seed and the given number of draws.
std::uint32_t state_after(std::uint16_t seed, int draws)
{
    seed_random(static_cast<std::int16_t>(seed));
    for (int i = 0; i < draws; ++i) {
        next_random();
    }
    return random_state;
}

// What the program writes from "Dice roll:" up to the continue prompt.
std::string roll_block(std::int16_t value)
{
    // A roll of 4 gives "4 " and then the prompt on the next row. A roll of -2 gives "-2 -2" and
    // an empty row before the prompt, because the second copy brings its own line end.
    const std::string digits = std::to_string(value);
    return dice_roll_heading + "\n" + digits + " " + (value <= 0 ? digits + "\n" : std::string()) + "\n" +
           continue_prompt;
}

}  // namespace

using DiceRoller = ScenarioTest;

TEST_F(DiceRoller, SixSidesRollingFourShowsTheDigitAndOneSpaceThenThePrompt)
{
    const std::uint16_t seed = seed_for_first_roll(6, 4);
    reset_runtime();
    vc::set_clock(clock_with_seed(seed));
    answer({"1", "6", "2"});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vc::lines(), concat({{program_title, "", row(menu_prompt, "1"), "", row(sides_prompt, "6"),
                                    dice_roll_heading, "4", row(continue_prompt, "2")},
                                   closing_rows()}));
    // The rows above show the roll as "4" without its trailing space, so only the raw output can
    // prove that the space was written.
    EXPECT_NE(vc::output().find(dice_roll_heading + "\n4 \n" + continue_prompt + "2\n"), std::string::npos);
}

TEST_F(DiceRoller, RollsShowAsTheRangeOfTheSidesGives)
{
    struct Case {
        std::int16_t sides;
        std::int16_t wanted;
    };
    // -6 sides run from -4 to 1, and a roll of 0 or less is written twice.
    // 32767 and -32768 sides reach their ends only at the draws 32767 and 0.
    const Case cases[] = {
        {6, 1}, {6, 6}, {-6, -2}, {-6, 0}, {-6, -4}, {-6, 1}, {32767, 32767}, {32767, 1}, {-32768, -32766}, {-32768, 1},
    };
    for (const Case& c : cases) {
        const std::uint16_t seed = seed_for_first_roll(c.sides, c.wanted);
        reset_runtime();
        vc::set_clock(clock_with_seed(seed));
        const std::string sides_text = std::to_string(c.sides);
        answer({"1", sides_text, "2"});
        close_from_menu();
        const auto code = run_program();
        EXPECT_EQ(code, 0);
        EXPECT_NE(vc::output().find(sides_prompt + sides_text + "\n" + roll_block(c.wanted) + "2\n"), std::string::npos)
            << c.sides << " sides rolling " << c.wanted << ":\n"
            << vc::output();
    }
}

TEST_F(DiceRoller, ZeroOneAndMinusOneSidesAlwaysRollOne)
{
    // All four counts make random_below return 0: a count of 0, which Esc also gives, makes the
    // product zero, and with 1 or -1 the product stays below 32768 in size and truncates to 0.
    // Adding 1 gives the roll of 1 whatever the draw.
    for (const std::string& count : {std::string("0"), std::string("1"), std::string("-1"), keys::escape}) {
        for (const std::uint16_t seed : {std::uint16_t{0}, std::uint16_t{3501}, std::uint16_t{65535}}) {
            reset_runtime();
            vc::set_clock(clock_with_seed(seed));
            // The first 1 is the menu choice, the second asks for another roll, which prompts for
            // the sides again; the 2 returns to the menu.
            answer({"1", count, "1", count, "2"});
            close_from_menu();
            const auto code = run_program();
            EXPECT_EQ(code, 0);
            EXPECT_EQ(vc::lines(),
                      concat({{program_title, "", row(menu_prompt, "1")},
                              {"", row(sides_prompt, count), dice_roll_heading, "1", row(continue_prompt, "1")},
                              {"", row(sides_prompt, count), dice_roll_heading, "1", row(continue_prompt, "2")},
                              closing_rows()}))
                << count << " sides, seed " << seed;
            // Each roll still took its draw.
            EXPECT_EQ(random_state, state_after(seed, 2));
        }
    }
}

TEST_F(DiceRoller, OtherContinueAnswersAskAgainWithoutADraw)
{
    // The third draw would roll differently from the second, so a draw
    // taken by the question would show in the second roll.
    const std::uint16_t seed = seed_where([] {
        roll(6);
        const std::int16_t second_roll = roll(6);
        return roll(6) != second_roll;
    });
    // The search left the generator three draws past the seed, so it is seeded again before the
    // two expected rolls are taken, in the order the program takes them.
    seed_random(static_cast<std::int16_t>(seed));
    const std::string first_roll = std::to_string(roll(6));
    const std::string second_roll = std::to_string(roll(6));

    for (const std::string& answer_text : {std::string("0"), std::string("4"), std::string("-1"), keys::escape}) {
        reset_runtime();
        vc::set_clock(clock_with_seed(seed));
        answer({"1", "6", answer_text, answer_text, "1", "6", "2"});
        close_from_menu();
        const auto code = run_program();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(vc::lines(),
                  concat({{program_title, "", row(menu_prompt, "1"), "", row(sides_prompt, "6"), dice_roll_heading,
                           first_roll},
                          {row(continue_prompt, answer_text), "", row(continue_prompt, answer_text), "",
                           row(continue_prompt, "1")},
                          {"", row(sides_prompt, "6"), dice_roll_heading, second_roll, row(continue_prompt, "2")},
                          closing_rows()}))
            << "answer " << answer_text;
        EXPECT_EQ(random_state, state_after(seed, 2));
    }
}

TEST_F(DiceRoller, ContinueThreeGoesStraightToTheCalculator)
{
    const std::uint16_t seed = seed_for_first_roll(6, 4);
    reset_runtime();
    vc::set_clock(clock_with_seed(seed));
    // After the 3 no menu choice is needed: the following 2, 1 and 3 answer the calculator's
    // prompts, and 2 + 3 shows as 5.
    answer({"1", "6", "3", "2", "1", "3"});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vc::lines(), concat({{program_title, "", row(menu_prompt, "1"), "", row(sides_prompt, "6"),
                                    dice_roll_heading, "4", row(continue_prompt, "3")},
                                   {"", row(first_number_prompt, "2"), row(operation_prompt, "1"),
                                    row(second_number_prompt, "3"), "5"},
                                   closing_rows()}));
}
