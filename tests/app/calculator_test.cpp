/*
 * Runs the whole program on scripted keys, from the menu into the calculator, and compares the
 * rows on the virtual console with the expected ones. The keys are queued before run_program
 * starts, and the menu's Close has to come last, or the run does not end with code 0. Tests of a
 * single calculation go through calculate, which cuts off the rows up to the menu choice; the
 * others queue their own keys and compare the full screen. A test that runs the program again
 * calls reset_runtime first, since the rows compared must be those of the latest run alone.
 */
#include "app/calculator.h"

#include <string>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "tests/app/program_session.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;
using namespace session;

namespace {

// The rows of one calculation reached from the menu, without what follows.
std::vector<std::string> calculation_rows(const std::string& a, const std::string& op, const std::string& b)
{
    // The empty row belongs to the calculation: it comes again when the calculator starts over
    // without the menu.
    return {"", row(first_number_prompt, a), row(operation_prompt, op), row(second_number_prompt, b)};
}

// A whole run: the calculator from the menu with one calculation, then
// Close. Returns the rows from the first one after the menu choice.
std::vector<std::string> calculate(const std::string& a, const std::string& op, const std::string& b)
{
    answer({"2", a, op, b});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    std::vector<std::string> all = vc::lines();
    // Rows 0 to 2 are the title, an empty row and the answered menu prompt. The size is tested
    // first, which keeps all[2] and the begin() + 3 below inside the vector.
    if (all.size() < 3 || all[2] != row(menu_prompt, "2")) {
        ADD_FAILURE() << "the run did not reach the calculator";
        return all;
    }
    return {all.begin() + 3, all.end()};
}

}  // namespace

using Calculator = ScenarioTest;

TEST_F(Calculator, SevenTimesSixShowsFortyTwoAndTheMenuAgain)
{
    answer({"2", "7", "3", "6"});
    close_from_menu();
    const auto code = run_program();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(
        vc::lines(),
        concat({{program_title, "", row(menu_prompt, "2")}, calculation_rows("7", "3", "6"), {"42"}, closing_rows()}));
}

TEST_F(Calculator, ResultsWrapInSixteenBitsAndDivisionTruncates)
{
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        const char* result;
    };
    // Results keep their low 16 bits, read as signed: 300 * 300 = 90000, less 65536, gives 24464.
    // Division drops the fraction toward zero, so -7 / 2 gives -3, not -4. The quotient of -32768
    // and -1 is 32768, one more than the type holds, and shows as -32768.
    const Case cases[] = {
        {"32767", "1", "1", "-32768"},
        {"-32768", "2", "1", "32767"},
        {"-32768", "1", "-32768", "0"},
        {"5", "2", "5", "0"},
        {"3", "2", "10", "-7"},
        {"300", "3", "300", "24464"},
        {"200", "3", "200", "-25536"},
        {"256", "3", "256", "0"},
        {"-32768", "3", "-1", "-32768"},
        {"32767", "3", "32767", "1"},
        {"-3", "3", "4", "-12"},
        {"-7", "4", "2", "-3"},
        {"7", "4", "-2", "-3"},
        {"-7", "4", "-2", "3"},
        {"1", "4", "2", "0"},
        {"-32768", "4", "-1", "-32768"},
        {"-32768", "4", "1", "-32768"},
        {"0", "4", "-5", "0"},
    };
    for (const Case& c : cases) {
        reset_runtime();
        const std::string label = std::string(c.a) + " op " + c.op + " " + c.b;
        EXPECT_EQ(calculate(c.a, c.op, c.b), concat({calculation_rows(c.a, c.op, c.b), {c.result}, closing_rows()}))
            << label;
    }
}

TEST_F(Calculator, DivisionByZeroSaysSoAndReturnsToTheMenu)
{
    // The dividend makes no difference, not even 0 or the lowest value.
    for (const char* a : {"7", "0", "-32768"}) {
        reset_runtime();
        EXPECT_EQ(calculate(a, "4", "0"),
                  concat({calculation_rows(a, "4", "0"), {divide_by_zero_message}, closing_rows()}))
            << a;
    }
}

TEST_F(Calculator, CodeFiveStillAsksTheSecondNumberAndWritesNothing)
{
    // The closing rows follow the second number directly, so code 5 leads back to the menu without
    // a result row.
    EXPECT_EQ(calculate("7", "5", "9"), concat({calculation_rows("7", "5", "9"), closing_rows()}));
}

TEST_F(Calculator, OtherCodesStartOverAfterAllThreePrompts)
{
    for (const std::string& code :
         {std::string("0"), std::string("6"), std::string("-1"), std::string("32767"), keys::escape}) {
        reset_runtime();
        answer({"2", "7", code, "6"});
        // This 2 is the first number of a new calculation, not a menu choice. The result 2 + 3 = 5
        // appears only if the unknown code led back to the calculator's first prompt.
        answer({"2", "1", "3"});
        close_from_menu();
        const auto exit_code = run_program();
        EXPECT_EQ(exit_code, 0);
        EXPECT_EQ(vc::lines(), concat({{program_title, "", row(menu_prompt, "2")},
                                       calculation_rows("7", code, "6"),
                                       calculation_rows("2", "1", "3"),
                                       {"5"},
                                       closing_rows()}))
            << "code " << code;
    }
}

TEST_F(Calculator, EscAtANumberPromptGivesZero)
{
    // Esc on the left gives 0 - 5 = -5; on the right, below, 9 * 0 = 0.
    EXPECT_EQ(calculate(keys::escape, "2", "5"),
              concat({calculation_rows(keys::escape, "2", "5"), {"-5"}, closing_rows()}));
    reset_runtime();
    EXPECT_EQ(calculate("9", "3", keys::escape),
              concat({calculation_rows("9", "3", keys::escape), {"0"}, closing_rows()}));
}

TEST_F(Calculator, NumbersTypedBeyondSixteenBitsAreTakenModuloTheirRange)
{
    // 40000 reads as -25536, so adding 25536 gives 0.
    EXPECT_EQ(calculate("40000", "1", "25536"),
              concat({calculation_rows("40000", "1", "25536"), {"0"}, closing_rows()}));
}
