// What the console asks of the terminal device and the system besides its
// modes: its size and kind, and a sleep.
#pragma once

// The terminal's size on the descriptor; 0 x 0 when it tells none.
void tty_device_size(int fd, int& columns, int& rows);
// Only a Linux virtual terminal answers the keyboard-type request.
bool tty_device_is_linux_console(int fd);
// TERM=dumb: a terminal that shows escape sequences as garbage (an
// editor's shell buffer, some consoles).
bool tty_device_is_dumb();
// Sleeps the whole time, whatever signals come meanwhile.
void tty_device_sleep_ms(int milliseconds);
