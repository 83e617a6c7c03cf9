// Key codes as the console delivers them, for scripting the virtual screen.
#pragma once

#include <string>

#include "platform/pc_keys.h"

namespace keys {

// A key that comes as one code.
inline std::string code(int key)
{
    return std::string(1, static_cast<char>(key));
}

// An extended key: the code 0, then its scan code.
inline std::string extended(int scan)
{
    return code(key_extended) + static_cast<char>(scan);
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

inline const std::string backspace = code(key_backspace);
inline const std::string enter = code(key_enter);
inline const std::string escape = code(key_escape);
inline const std::string ctrl_c = code(key_ctrl_c);

}  // namespace keys
