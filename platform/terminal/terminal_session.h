// What the start of a run settles for the terminal's other console
// services, and the job control every one of them may need.
#pragma once

#include "platform/terminal/speaker.h"

namespace terminal_console {

// The speaker chosen at the start by what the screen is.
extern Speaker sound;

// Runs console_start unless it has run.
void ensure_started();
// Continued in the background, the job waits stopped until it is in the
// foreground again, or ends where nothing can make it wait.
void await_foreground();

}  // namespace terminal_console
