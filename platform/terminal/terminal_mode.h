// The terminal's own settings: the snapshot taken before anything changes,
// the raw keyboard the program reads, and giving the terminal back as it
// was found. Restoring and re-applying are async-signal-safe.
#pragma once

// Blocks until the process group is the terminal's foreground group. In the
// background the group is stopped by SIGTTOU, as any job that touches its
// terminal, and looks again once continued. True at once for a terminal
// that is not the controlling one. False when nothing would stop it:
// SIGTTOU ignored or blocked, or an orphaned process group.
bool terminal_mode_wait_for_foreground(int keyboard_fd);
// Whether the process group was the foreground group when last seen: by
// the wait above, or as the process was continued. No system call.
bool terminal_mode_in_foreground();
// Whether the process group may write to fd and change its settings now:
// fd is not a controlling terminal, or the group is its foreground group.
// Async-signal-safe.
bool terminal_mode_owns(int fd);

// Takes the snapshot of the keyboard terminal's settings, then switches it
// to raw keys. False when fd is not a terminal.
bool terminal_mode_enter(int keyboard_fd);
// The saved settings' erase key, or -1 when it is disabled.
int terminal_mode_erase_byte();

// Bytes written to the output terminal whenever it is given back, to undo
// a state the output may have left behind; each kind once. Not from a
// signal handler.
void terminal_mode_add_restore_bytes(int output_fd, const char* bytes);

// Gives the terminal back from a signal handler: the restore bytes, if the
// terminal takes them at once, then the saved settings. Nothing is written
// and nothing set while another process group has the terminal, as a
// shell does once the job has stopped.
void terminal_mode_restore();
// The same, for good, as the run ends: a later continue applies raw mode no
// more. This one waits until the restore bytes are written...
void terminal_mode_give_back();
// ...this one, for a signal handler, does not.
void terminal_mode_give_back_from_signal();
// Raw keys again after the process was stopped, when it is in the
// foreground; notes whether it is.
void terminal_mode_reapply();
