/*
 * Runs the console probe as a program, passing on its arguments.
 */
#include "tests/platform/console_probe.h"

int main(int argc, char** argv)
{
    console_probe_run(argc, argv);
}
