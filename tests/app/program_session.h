// Scripting whole runs of the program on the virtual screen: the rows the
// prompts leave and the keys that answer them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"

namespace session {

// One answer: the typed text and Enter, or Esc on its own.
inline std::string keys_for(std::string_view answer)
{
    return answer == keys::escape ? std::string(answer) : std::string(answer) + keys::enter;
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
    if (answer == keys::escape) {
        return prompt_row(prompt);
    }
    return prompt + std::string(answer);
}

// The farewell rows after choosing Close at the menu.
inline std::vector<std::string> closing_rows()
{
    return {"", row(menu_prompt, "4"), "", farewell_thanks, quit_prompt};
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
