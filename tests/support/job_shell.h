// The job shell: a stand-in for an interactive shell with job control, run
// as the session leader of a pseudo-terminal, that runs one program as a
// job and moves it between the foreground and the background on command.
//
//   job_shell COMMANDS REPORTS [--background] [--tostop] [--ttou=ignore|block] [--keep-settings]
//             [--input=PATH] [--output=PATH] -- PROGRAM [ARGUMENTS...]
//
// COMMANDS and REPORTS are FIFOs, one line per command or report. The job
// runs in its own process group, in the foreground unless --background;
// --tostop sets the terminal's tostop first, so that a job in the
// background is stopped when it writes there; --ttou starts it with SIGTTOU
// ignored or blocked; --keep-settings leaves the terminal's settings as a
// stopped job left them, as a shell without a line editor of its own (dash)
// does; --input and --output give the job the file or FIFO at PATH as its
// standard input or output instead of the terminal.
//
// Commands:
//   fg     the shell's own settings on the terminal, the terminal's
//          foreground to the job, SIGCONT to it
//   bg     SIGCONT to the job, which stays in the background
//   stop   SIGSTOP to the job
//   tstp   SIGTSTP to the job, as Ctrl-Z sends it
//   term   SIGTERM then SIGCONT to the job, as a shell's kill does
//   kill N signal number N to the job, as `kill -N %1` does
// Reports, with signals by their short names ("TTOU"):
//   started PID (first, the job's process and group), stopped SIGNAL,
//   continued, exited CODE, killed SIGNAL
//
// While the shell has the terminal (before a job started in the background,
// and after its job stopped in the foreground) it has its line editor's
// settings there, unless --keep-settings. When the job ends it takes the
// terminal back and leaves the settings as the job left them, and exits
// with the job's code (128 and the signal's number for a job killed).
#pragma once

#include <termios.h>

// The line editor's settings: keys one at a time and no echo, signals
// from the keyboard as before. Neither the settings the shell found nor
// the raw mode cubrix sets.
inline termios line_editing_settings(termios settings)
{
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}
