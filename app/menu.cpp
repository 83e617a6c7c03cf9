/*
 * Runs the program as a state machine. Each state function shows its screen, reads a choice where
 * it needs one, and returns the state that follows; the loop keeps just that one value between
 * screens. No state returns START, so the runtime start and the seeding happen once.
 */
#include "app/menu.h"

#include <cstdint>

#include "app/calculator.h"
#include "app/dice_roller.h"
#include "app/menu_state.h"
#include "runtime/display.h"
#include "runtime/integer_input.h"
#include "runtime/lifecycle.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace {

MenuState run_start_state()
{
    // The runtime starts before the first line is displayed and before the random numbers are
    // seeded.
    runtime_start();
    // Seeded once per run, so that no two runs roll the same dice.
    randomize();
    display_line(Text("Cubrix Version 1.2"));
    return MenuState::MENU;
}

MenuState run_main_menu_state()
{
    display_line(Text());
    const std::int16_t choice = input_integer(Text("Choose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: "));
    switch (choice) {
    case 1: return MenuState::DICE;
    case 2: return MenuState::CALC;
    case 3: return MenuState::CREDITS;
    case 4: return MenuState::CLOSE;
    // Any number outside 1 to 4 shows the menu again.
    default: return MenuState::MENU;
    }
}

MenuState run_credits_state()
{
    display_line(Text());
    display_line(Text("Versions 1.0, 1.1, 1.2 created by Pelloran using Quillex."));
    display_line(Text("Future versions to come."));
    return MenuState::MENU;
}

[[noreturn]] void run_close_state()
{
    display_line(Text());
    display_line(Text("Thanks for using the RPG Cubrix Packet Version 1.2."));
    display_line(Text("Press any key to quit"));
    end_on_key();
}

}  // namespace

// The loop has no exit of its own: the run ends inside run_close_state, which never returns, so
// CLOSE sets no next state.
void run_menu_program()
{
    MenuState state = MenuState::START;
    for (;;) {
        switch (state) {
        case MenuState::START: state = run_start_state(); break;
        case MenuState::MENU: state = run_main_menu_state(); break;
        case MenuState::DICE: state = run_dice_state(); break;
        case MenuState::CONTINUE: state = run_continue_state(); break;
        case MenuState::CALC: state = run_calc_state(); break;
        case MenuState::CREDITS: state = run_credits_state(); break;
        case MenuState::CLOSE: run_close_state();
        }
    }
}
