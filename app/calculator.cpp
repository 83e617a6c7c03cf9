#include "app/calculator.h"

#include <cstdint>

#include "runtime/display.h"
#include "runtime/integer_input.h"
#include "runtime/text.h"
#include "runtime/wrap16.h"

namespace {

// The quotient truncated toward zero. -32768 / -1 has no 16-bit quotient;
// its 32768 wraps to -32768 like every other overflow of the calculator.
std::int16_t divide(std::int16_t first, std::int16_t second)
{
    const std::int32_t quotient = static_cast<std::int32_t>(first) / second;
    return wrap16(unsigned_bits(quotient));
}

}  // namespace

MenuState run_calc_state()
{
    display_line(Text());
    const std::int16_t first = input_integer(Text("First number: "));
    const std::int16_t operation = input_integer(Text("Operation: (1.+/2.-/3.*/4.//5.Close calculator) "));
    const std::int16_t second = input_integer(Text("Second number: "));

    std::int16_t result = 0;
    switch (operation) {
    case 1: result = wrap16(unsigned_bits(first) + unsigned_bits(second)); break;
    case 2: result = wrap16(unsigned_bits(first) - unsigned_bits(second)); break;
    case 3:
        // The low 16 bits of a product depend only on the low 16 bits of
        // its factors, so the unsigned product gives the wrapped result.
        result = wrap16(unsigned_bits(first) * unsigned_bits(second));
        break;
    case 4:
        if (second == 0) {
            display_line(Text("Cannot divide by zero."));
            return MenuState::MENU;
        }
        result = divide(first, second);
        break;
    case 5: return MenuState::MENU;
    default: return MenuState::CALC;
    }
    display_integer_line(result);
    return MenuState::MENU;
}
