// The console probe as a routine, so that the virtual console can run it in
// process; console_probe_main.cpp makes it a program for the others.
#pragma once

// Never returns: the probe ends through console_exit.
[[noreturn]] void console_probe_run(int argc, const char* const* argv);
