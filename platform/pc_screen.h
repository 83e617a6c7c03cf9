// The PC's text screen: the size every console takes when it knows no
// other (a transcript, a terminal that reports none, the web page's
// default, the virtual screen's).
#pragma once

inline constexpr int default_screen_columns = 80;
inline constexpr int default_screen_rows = 25;
