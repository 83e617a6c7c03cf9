// Whether the job is the terminal's foreground job, and waiting until it is.
#pragma once

// Blocks until the process group is the terminal's foreground group. In the
// background the group is stopped by SIGTTOU, as any job that touches its
// terminal, and looks again once continued. True at once for a terminal
// that is not the controlling one. False when nothing would stop it:
// SIGTTOU ignored or blocked, or an orphaned process group.
bool tty_foreground_wait(int keyboard_fd);
// Whether the process group was the foreground group when last seen: by
// the wait above, or as the process was continued. No system call.
bool tty_foreground_noted();
// Looks again whether the process group is fd's foreground group, notes
// it and says so. Async-signal-safe.
bool tty_foreground_note(int fd);
// Whether the process group may write to fd and change its settings now:
// fd is not a controlling terminal, or the group is its foreground group.
// Async-signal-safe.
bool tty_foreground_owns(int fd);
