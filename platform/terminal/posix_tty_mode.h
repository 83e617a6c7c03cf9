// The terminal's own settings: the snapshot taken before anything changes,
// the raw keyboard the program reads, and giving the terminal back as it
// was found, with the restore bytes first. Restoring and re-applying are
// async-signal-safe.
#pragma once

// Takes the snapshot of the keyboard terminal's settings, then switches it
// to raw keys. False when fd is not a terminal.
bool tty_mode_enter(int keyboard_fd);
// The saved settings' erase key, or -1 when it is disabled.
int tty_mode_erase_byte();

// Gives the terminal back from a signal handler: the restore bytes, if the
// terminal takes them at once, then the saved settings. Nothing is written
// and nothing set while another process group has the terminal, as a
// shell does once the job has stopped.
void tty_mode_restore();
// The same, for good, as the run ends: a later continue applies raw mode no
// more. This one waits until the restore bytes are written...
void tty_mode_give_back();
// ...this one, for a signal handler, does not.
void tty_mode_give_back_from_signal();
// Raw keys again after the process was stopped, when it is in the
// foreground; notes whether it is.
void tty_mode_reapply();
