/*
 * Handles two menu states that feed each other: a roll leads to the question, and the question
 * leads to another roll, the menu or the calculator.
 */
#include "app/dice_roller.h"

#include <cstdint>

#include "runtime/display.h"
#include "runtime/integer_input.h"
#include "runtime/random.h"
#include "runtime/text.h"

MenuState run_dice_state()
{
    display_line(Text());
    const std::int16_t sides = input_integer(Text("Number of dice sides: "));
    // random_below stays within -32767..32766, so adding 1 cannot overflow.
    const auto roll = static_cast<std::int16_t>(random_below(sides) + 1);
    display_line(Text("Dice roll:"));
    display_value(roll, 1);
    // A zero or negative roll can occur, since random_below reaches down to -32767.
    if (roll <= 0) {
        display_integer_line(roll);
    }
    return MenuState::CONTINUE;
}

MenuState run_continue_state()
{
    display_line(Text());
    const std::int16_t answer = input_integer(Text("Continue Rolling? (1.Yes/2.No/3.Calc) "));
    switch (answer) {
    case 1: return MenuState::DICE;
    case 2: return MenuState::MENU;
    case 3: return MenuState::CALC;
    // Other numbers ask the question again.
    default: return MenuState::CONTINUE;
    }
}
