// Apart from scenario.cpp so that runtime tests link without the program.
#include "app/menu.h"
#include "platform/virtual/virtual_console.h"
#include "tests/support/scenario.h"

std::optional<int> run_program()
{
    return virtual_console::run([] { run_menu_program(); });
}
