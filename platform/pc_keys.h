// The PC keyboard's codes as console_read_key gives them: every console
// delivers them and the line editor reads them by these names.
#pragma once

// The first code of a key that comes as two: this, then its scan code.
inline constexpr int key_extended = 0;
// Keys that come as one code.
inline constexpr int key_ctrl_c = 3;
inline constexpr int key_backspace = 8;
inline constexpr int key_enter = 13;
inline constexpr int key_escape = 27;
// DEL, Ctrl-Backspace's code: the line editor types it as a character.
inline constexpr int key_delete_character = 127;

// The scan codes: the second code of a key that comes as key_extended and
// then its scan code.
inline constexpr int scan_back_tab = 15;  // Shift-Tab
inline constexpr int scan_f1 = 59;        // F1 to F10 run on from here
inline constexpr int scan_f6 = 64;
inline constexpr int scan_f10 = 68;
inline constexpr int scan_home = 71;
inline constexpr int scan_up = 72;
inline constexpr int scan_page_up = 73;
inline constexpr int scan_left = 75;
inline constexpr int scan_center = 76;  // the keypad's 5 with Num Lock off
inline constexpr int scan_right = 77;
inline constexpr int scan_end = 79;
inline constexpr int scan_down = 80;
inline constexpr int scan_page_down = 81;
inline constexpr int scan_insert = 82;
inline constexpr int scan_delete = 83;
inline constexpr int scan_ctrl_left = 115;
inline constexpr int scan_ctrl_right = 116;
inline constexpr int scan_f11 = 133;
inline constexpr int scan_f12 = 134;
inline constexpr int scan_alt_left = 155;
inline constexpr int scan_alt_right = 157;
// Ctrl-@ (the NUL character) comes as 0 then 3.
inline constexpr int scan_ctrl_at = 3;
