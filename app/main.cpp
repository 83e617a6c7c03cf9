// The program's start-up: make the console ready and run the program once.
// The command line is ignored.
#include "app/menu.h"
#include "platform/console.h"

int main()
{
    console_start();
    run_menu_program();
}
