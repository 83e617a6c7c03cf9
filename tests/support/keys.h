// Key codes as the console delivers them, for scripting the virtual screen.
#pragma once

#include <string>

#include "platform/pc_keys.h"

namespace keys {

// An extended key: the code 0, then its scan code.
inline std::string extended(int scan)
{
    return std::string(1, '\0') + static_cast<char>(scan);
}

inline const std::string left = extended(scan_left);
inline const std::string right = extended(scan_right);
inline const std::string up = extended(scan_up);
inline const std::string down = extended(scan_down);
inline const std::string home = extended(scan_home);
inline const std::string end = extended(scan_end);
inline const std::string insert = extended(scan_insert);
inline const std::string del = extended(scan_delete);
inline const std::string f1 = extended(scan_f1);
inline const std::string f10 = extended(scan_f10);
inline const std::string f12 = extended(scan_f12);

inline const std::string backspace = "\b";
inline const std::string enter = "\r";
inline const std::string escape = "\x1b";
inline const std::string ctrl_c = "\x03";

}  // namespace keys
