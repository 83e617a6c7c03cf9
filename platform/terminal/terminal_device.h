// What the console asks of the terminal device and the system besides its
// modes: its size and kind, where its cursor stands when the keys come
// from elsewhere, and a sleep.
#pragma once

// The terminal's size on the descriptor; 0 x 0 when it tells none.
void terminal_device_size(int fd, int& columns, int& rows);
// Only a Linux virtual terminal answers the keyboard-type request.
bool terminal_device_is_linux_console(int fd);
// TERM=dumb: a terminal that shows escape sequences as garbage (an
// editor's shell buffer, some consoles).
bool terminal_device_is_dumb();
// The controlling terminal opened anew, when it is the terminal on
// screen_fd; -1 when there is none or it is another.
int terminal_device_open_controlling(int screen_fd);

// This process group is the foreground job of the terminal on fd.
bool terminal_device_in_foreground(int fd);

enum class CursorAsk { answered, unanswered, not_asked };

// Asks the terminal on fd (the controlling one, not the keys' input) where
// its cursor stands, 1-based. Only while this job is the terminal's
// foreground job and nothing typed waits there, since whatever is read
// while asking is lost to the shell; raw just for the question, its own
// settings back at once, with the signals that could end the run held
// meanwhile.
CursorAsk terminal_device_ask_cursor(int fd, int timeout_ms, int& row, int& column);
// Sleeps the whole time, whatever signals come meanwhile.
void terminal_device_sleep_ms(int milliseconds);
