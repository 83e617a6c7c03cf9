// The states of the menu program.
#pragma once

// The menu's states keep their upper-case names, the one exception to the
// naming rule.
// NOLINTNEXTLINE(readability-identifier-naming)
enum class MenuState { START, MENU, DICE, CONTINUE, CALC, CREDITS, CLOSE };
