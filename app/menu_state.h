// The states of the menu program.
#pragma once

enum class MenuState { START, MENU, DICE, CONTINUE, CALC, CREDITS, CLOSE };
