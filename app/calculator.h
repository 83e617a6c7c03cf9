// The integer calculator: one of four operations on 16-bit integers.
#pragma once

#include "app/menu_state.h"

// One calculation; returns MENU, or CALC to start over.
MenuState run_calc_state();
