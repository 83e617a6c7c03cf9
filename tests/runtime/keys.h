// Key codes as the console delivers them, for scripting the virtual screen.
#pragma once

#include <string>

namespace keys {

// An extended key: the code 0, then its scan code.
inline std::string extended(int scan)
{
    return std::string(1, '\0') + static_cast<char>(scan);
}

inline const std::string left = extended(75);
inline const std::string right = extended(77);
inline const std::string up = extended(72);
inline const std::string down = extended(80);
inline const std::string home = extended(71);
inline const std::string end = extended(79);
inline const std::string insert = extended(82);
inline const std::string del = extended(83);
inline const std::string f1 = extended(59);
inline const std::string f10 = extended(68);
inline const std::string f12 = extended(134);

inline const std::string backspace = "\b";
inline const std::string enter = "\r";
inline const std::string escape = "\x1b";
inline const std::string ctrl_c = "\x03";

}  // namespace keys
