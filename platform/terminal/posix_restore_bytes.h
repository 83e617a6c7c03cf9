// The bytes written to the output terminal whenever it is given back, to
// undo a state the output may have left behind (a character set, the Linux
// console's tone settings).
#pragma once

// Adds bytes to the store, each kind once. Not from a signal handler.
void restore_bytes_add(int output_fd, const char* bytes);
// Writes the store to its terminal, unless another process group has the
// terminal, as a shell does once the job has stopped. From a signal
// handler nothing waits: the bytes go only if the terminal takes them now.
void restore_bytes_write(bool from_signal);
