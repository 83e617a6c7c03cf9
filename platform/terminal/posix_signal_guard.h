// The signals that would end, stop or disturb the process. Every way out
// gives the console back first, without waiting on anything: a file's
// offset set back, the terminal restored and the whole rows still waiting
// written as far as the output takes them at once (by a job in the
// foreground only); then the process dies of the signal as shells expect.
// A signal that was ignored at start stays ignored.
#pragma once

// Holds back the ending signals while the terminal is being set up, so that
// none can end the process between raw mode and its handlers.
void signal_guard_hold();
// keyboard: standard input is the terminal in raw mode; screen: standard
// output is a terminal. Lets held signals in, now with their handlers.
void signal_guard_install(bool keyboard, bool screen);

// True once for each change of the terminal's size since the last call.
bool signal_guard_take_resize();
// True once after the process was continued since the last call.
bool signal_guard_take_resume();
