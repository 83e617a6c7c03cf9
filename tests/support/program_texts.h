// The texts the program writes, as the tests expect them: its title, its
// prompts (a prompt for a number ends in the blank that the answer follows)
// and its messages.
#pragma once

#include <string>

inline const std::string program_title = "Cubrix Version 1.2";

inline const std::string menu_prompt = "Choose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: ";
inline const std::string credits_authors = "Versions 1.0, 1.1, 1.2 created by Pelloran using Quillex.";
inline const std::string credits_outlook = "Future versions to come.";
inline const std::string farewell_thanks = "Thanks for using the RPG Cubrix Packet Version 1.2.";
inline const std::string quit_prompt = "Press any key to quit";

inline const std::string sides_prompt = "Number of dice sides: ";
inline const std::string dice_roll_heading = "Dice roll:";
inline const std::string continue_prompt = "Continue Rolling? (1.Yes/2.No/3.Calc) ";

inline const std::string first_number_prompt = "First number: ";
inline const std::string operation_prompt = "Operation: (1.+/2.-/3.*/4.//5.Close calculator) ";
inline const std::string second_number_prompt = "Second number: ";
inline const std::string divide_by_zero_message = "Cannot divide by zero.";

// What Ctrl-C shows where it was typed, and the notice after it.
inline const std::string ctrl_c_echo = "<Ctrl-C>";
inline const std::string break_notice = "Press any key...";

// A prompt as a screen row shows it with nothing typed: a row's trailing
// blanks are not shown.
inline std::string prompt_row(const std::string& prompt)
{
    return prompt.substr(0, prompt.find_last_not_of(' ') + 1);
}

inline const std::string menu_row = prompt_row(menu_prompt);
