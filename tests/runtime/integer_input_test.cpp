/*
 * Checks how a typed line becomes a 16-bit integer: the parser, the digit lookup and the prompt
 * that asks again after a rejected line. Keys are queued on the virtual console first, then the
 * input code runs inside vc::run, and the checks read back screen rows, the output log and sound
 * events. A rejected entry needs a second queued line to answer the repeated question. Rows and
 * columns count from 1, so the length of a prompt decides where the error pointer must stand.
 */
#include "runtime/integer_input.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/virtual/virtual_console.h"
#include "runtime/line_editor.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;

namespace {

const std::string horizontal(2, '\xc4');
const std::string corner_up_left = "\xd9";
const std::string corner_up_right = "\xc0";

std::string blanks(std::size_t count)
{
    return std::string(count, ' ');
}

// input_integer at the cursor, with the keys arriving in the given bursts.
std::optional<std::int16_t> ask(const char* prompt, const std::vector<std::string>& bursts)
{
    // All bursts are queued before the run, because input_integer reads them from inside it.
    for (const auto& burst : bursts) {
        vc::type(burst);
    }
    // Stays empty if the run ends before input_integer returns, so a comparison with a number then
    // fails.
    std::optional<std::int16_t> answer;
    vc::run([&] { answer = input_integer(Text(prompt)); });
    return answer;
}

}  // namespace

using IntegerInput = ScenarioTest;

// A positive error is the 1-based position of the character that cannot be accepted, 3 for the x
// of "12x". A negative one marks a number missing right after the sign, so " -" gives -3, and
// trailing blanks do not move it.
TEST_F(IntegerInput, ReadsEveryEntryOfTheTable)
{
    constexpr std::int16_t blank = parse_blank;
    struct Case {
        std::string entry;
        std::int16_t error;
        std::int32_t value;   // when error is 0
        std::int16_t result;  // what input_integer returns
    };
    // Results keep the low 16 bits of the value as a signed number: 40000 - 65536 = -25536. For
    // 99999999999 the 32-bit value is 1215752191, its low half is 59391, and 59391 - 65536 =
    // -6145.
    const std::vector<Case> cases = {
        {"7", 0, 7, 7},
        {"+5", 0, 5, 5},
        {"-5", 0, -5, -5},
        {" 5 ", 0, 5, 5},
        {"5 5", 0, 55, 55},
        {"0005", 0, 5, 5},
        {"+  3", 0, 3, 3},
        {"32767", 0, 32767, 32767},
        {"32768", 0, 32768, -32768},
        {"40000", 0, 40000, -25536},
        {"65536", 0, 65536, 0},
        {"99999", 0, 99999, -31073},
        {"-40000", 0, -40000, 25536},
        {"--5", 2, 0, 0},
        {"+-5", 2, 0, 0},
        {"5-", 2, 0, 0},
        {"1.5", 2, 0, 0},
        {"12x", 3, 0, 0},
        {"-", -2, 0, 0},
        {" -", -3, 0, 0},
        {"-  ", -2, 0, 0},
        {"", blank, 0, 0},
        {"   ", blank, 0, 0},
        // Accumulated modulo 2^32, beyond 2^31.
        {"2147483648", 0, INT32_MIN, 0},
        {"4294967301", 0, 5, 5},
        {"-2147483649", 0, INT32_MAX, -1},
        {"99999999999", 0, 1215752191, -6145},
    };
    for (const auto& c : cases) {
        reset_runtime();
        SCOPED_TRACE("entry \"" + c.entry + "\"");
        // No case expects -99, so a result that parse_integer leaves unwritten shows up in the
        // checks.
        std::int32_t value = -99;
        std::int16_t error = -99;
        parse_integer(Text(c.entry.c_str()), value, error);
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(ask("? ", {c.entry + keys::enter}), c.result);
        } else {
            // Rejected: asked again, and the next line answers.
            EXPECT_EQ(ask("? ", {c.entry + keys::enter, "8" + keys::enter}), 8);
            // Neither the prompt nor the entries hold a bracket, so finding one means an error
            // message was written. A blank line must bring neither message nor tone.
            const bool message = vc::output().find('[') != std::string::npos;
            EXPECT_EQ(message, c.error != blank);
            EXPECT_EQ(sound_events().empty(), c.error == blank);
        }
        // The value must also be 0 for a blank line or a missing number; after a bad character it
        // is left unchecked.
        if (c.error == blank || c.error < 0) {
            EXPECT_EQ(value, 0);
        }
    }
}

TEST_F(IntegerInput, EscapeGivesZeroWithoutParsing)
{
    // One burst is enough: "12x" would be rejected if it were parsed, and the question would come
    // again. The output log still holds the characters that Esc cleared from the screen.
    EXPECT_EQ(ask("? ", {"12x" + keys::escape}), 0);
    EXPECT_EQ(vc::output(), "? 12x\n");
    EXPECT_TRUE(sound_events().empty());
}

TEST_F(IntegerInput, DigitAtReadsOnlyDecimalDigitsInsideTheLine)
{
    // The slash and the colon are the direct neighbours of 0 and 9 in ASCII, so they catch a range
    // that is one too wide. Position 6 is the length of the text, the first index outside it.
    const Text line("09/:a ");
    struct Case {
        std::int16_t position;
        bool digit;
        std::int16_t value;
    };
    for (const Case c : {Case{0, true, 0}, Case{1, true, 9}, Case{2, false, 0}, Case{3, false, 0}, Case{4, false, 0},
                         Case{5, false, 0}, Case{6, false, 0}, Case{-1, false, 0}}) {
        SCOPED_TRACE(c.position);
        const std::int16_t got = digit_at(line, c.position);
        if (c.digit) {
            EXPECT_EQ(got, c.value);
        } else {
            EXPECT_LT(got, 0);
        }
    }
}

TEST_F(IntegerInput, PointsLeftOfTheCornerAtTheMenuPrompt)
{
    vc::type("12x" + keys::enter);
    vc::type("1" + keys::enter);
    std::optional<std::int16_t> answer;
    vc::run([&] {
        // Moves the prompt to row 2, so the pointer is expected in row 3 and the repeated prompt
        // in row 5, after an empty row.
        console_line_end();
        answer = input_integer(Text(menu_prompt.c_str()));
    });
    EXPECT_EQ(answer, 1);
    // The menu prompt is 58 characters long, which puts the x in column 61, right above the
    // corner.
    EXPECT_EQ(vc::line(2), menu_prompt + "12x");
    // Message in columns 40 to 58, the lines and the corner in 59 to 61.
    EXPECT_EQ(vc::line(3), blanks(39) + "[Invalid character]" + horizontal + corner_up_left);
    EXPECT_EQ(vc::line(4), "");
    EXPECT_EQ(vc::line(5), menu_prompt + "1");

    // Two tones without a gap: the first lasts 100 ms, the second 150 ms, and the speaker goes off
    // at 250 ms.
    const auto heard = sound_events();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], (vc::Event{vc::Event::tone, 440, 0}));
    EXPECT_EQ(heard[1], (vc::Event{vc::Event::tone, 280, 100}));
    EXPECT_EQ(heard[2].kind, vc::Event::speaker_off);
    EXPECT_EQ(heard[2].at_ms, 250u);
}

TEST_F(IntegerInput, PointsRightOfTheCornerAtTheSidesPrompt)
{
    struct Case {
        std::string entry;
        std::string pointer;
    };
    // The sides prompt is 22 characters long, so x stands in column 23. A missing number is marked
    // one column after the sign, hence 23 blanks and the corner in column 24.
    const std::vector<Case> cases = {
        {"x", blanks(22) + corner_up_right + horizontal + "[Invalid character]"},
        {"-", blanks(23) + corner_up_right + horizontal + "[Missing a number]"},
    };
    for (const auto& c : cases) {
        reset_runtime();
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ask(sides_prompt.c_str(), {c.entry + keys::enter, "6" + keys::enter}), 6);
        EXPECT_EQ(vc::line(2), c.pointer);
        EXPECT_EQ(vc::line(3), "");
        EXPECT_EQ(vc::line(4), sides_prompt + "6");
    }
}

TEST_F(IntegerInput, TurnsThePointerAtColumnForty)
{
    // "12x" behind a prompt of p characters puts x in column p + 3.
    struct Case {
        std::size_t prompt_length;
        std::string pointer;
    };
    // With 37 characters the x is in column 40 and the message goes to the left: 18 blanks, 19
    // characters of message and 2 lines fill columns 1 to 39. With 36 it is in column 39 and the
    // message goes to the right.
    const std::vector<Case> cases = {
        {37, blanks(18) + "[Invalid character]" + horizontal + corner_up_left},
        {36, blanks(38) + corner_up_right + horizontal + "[Invalid character]"},
    };
    for (const auto& c : cases) {
        reset_runtime();
        const std::string prompt(c.prompt_length, '.');
        SCOPED_TRACE(c.prompt_length);
        EXPECT_EQ(ask(prompt.c_str(), {"12x" + keys::enter, "0" + keys::enter}), 0);
        EXPECT_EQ(vc::line(2), c.pointer);
    }
}

TEST_F(IntegerInput, CountsTheStartColumnOfThePrompt)
{
    vc::type("x" + keys::enter);
    vc::type("2" + keys::enter);
    vc::run([] {
        console_write("abcd");
        (void)input_integer(Text("? "));
    });
    // x stands in column 4 + 2 + 1 = 7.
    EXPECT_EQ(vc::line(2), blanks(6) + corner_up_right + horizontal + "[Invalid character]");
    EXPECT_EQ(vc::line(4), "? 2") << "asked again at the start of the row";
}

TEST_F(IntegerInput, ARejectedLineCanBeRecalled)
{
    // The two Right keys copy "12" from the rejected line, and the typed 3 replaces its x.
    EXPECT_EQ(ask(menu_prompt.c_str(), {"12x" + keys::enter, keys::right + keys::right + "3" + keys::enter}), 123);
}

TEST_F(IntegerInput, ABlankOrCutShortLineAsksAgainSilentlyOnTheNextRow)
{
    // 58 characters of prompt and 22 digits fill all 80 columns. The editor then ends the line
    // empty without waiting for Enter, so this entry carries none.
    const std::string full_row(22, '1');
    for (const std::string& entry : {std::string("  " + keys::enter), full_row}) {
        reset_runtime();
        SCOPED_TRACE(entry);
        EXPECT_EQ(ask(menu_prompt.c_str(), {entry, "4" + keys::enter}), 4);
        // Row 2 in both cases: the full row has already moved the cursor down, and another line
        // end would push the prompt to row 3.
        EXPECT_EQ(vc::line(2), menu_prompt + "4");
        EXPECT_TRUE(sound_events().empty());
        EXPECT_EQ(vc::output().find('['), std::string::npos);
    }
}
