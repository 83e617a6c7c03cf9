// The program's own logic: title, main menu, credits and close.
#pragma once

// Runs the whole program once; the process ends inside the runtime.
[[noreturn]] void run_menu_program();
