// The dice roller: one roll of a die with any number of sides.
#pragma once

#include "app/menu_state.h"

// Asks for the sides, rolls and writes the roll; returns CONTINUE.
MenuState run_dice_state();
// Asks whether to roll again, go to the menu or to the calculator.
MenuState run_continue_state();
