// The states of the menu program.
#pragma once

enum MenuState { START, MENU, DICE, CONTINUE, CALC, CREDITS, CLOSE };
