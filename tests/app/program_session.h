// Scripting whole runs of the program on the virtual screen: the prompts as
// the screen shows them and the keys that answer them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/virtual_console.h"

namespace session {

inline const std::string title = "Cubrix Version 1.2";
inline const std::string menu = "Choose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: ";
inline const std::string sides = "Number of dice sides: ";
inline const std::string dice_roll = "Dice roll:";
inline const std::string again = "Continue Rolling? (1.Yes/2.No/3.Calc) ";
inline const std::string first = "First number: ";
inline const std::string operation = "Operation: (1.+/2.-/3.*/4.//5.Close calculator) ";
inline const std::string second = "Second number: ";
inline const std::string thanks = "Thanks for using the RPG Cubrix Packet Version 1.2.";
inline const std::string quit = "Press any key to quit";

inline const std::string esc = "\x1b";
inline const std::string ctrl_c = "\x03";

// One answer: the typed text and Enter, or Esc on its own.
inline std::string keys_for(std::string_view answer)
{
    return answer == esc ? std::string(answer) : std::string(answer) + "\r";
}

// Each answer arrives when the program waits for it, as a person types.
inline void answer(std::initializer_list<std::string_view> answers)
{
    for (const std::string_view a : answers) {
        virtual_console::type(keys_for(a));
    }
}

// Choosing Close at the menu and pressing a key at its farewell.
inline void close_from_menu()
{
    answer({"4"});
    virtual_console::type("x");
}

// The screen row a prompt leaves when the answer was typed: an answer
// ended with Esc disappears and the row's trailing blank is not shown.
inline std::string row(const std::string& prompt, std::string_view answer)
{
    if (answer == esc) {
        return prompt.substr(0, prompt.find_last_not_of(' ') + 1);
    }
    return prompt + std::string(answer);
}

// The farewell rows after choosing Close at the menu.
inline std::vector<std::string> closing_rows()
{
    return {"", row(menu, "4"), "", thanks, quit};
}

inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace session
