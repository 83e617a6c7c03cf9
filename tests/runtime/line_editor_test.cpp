/*
 * Checks read_line through scripted keys, comparing the returned line with what the screen, the
 * output and the sound events show. Each run happens inside vc::run, so a Ctrl-C or an end of
 * input that ends the program comes back as an exit code. recall_line carries the last accepted
 * line from one call to the next, and input_cancelled tells whether Esc ended the latest one.
 * Several tests place the cursor first, because the editor's behaviour depends on the column and
 * row where input begins.
 */
#include "runtime/line_editor.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/virtual/virtual_console.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;

namespace {

// returned stays false when the run ends inside read_line, and exit_code stays empty when
// read_line returns, so the two tell an empty line from an ended program.
struct Outcome {
    std::string line;
    bool returned = false;
    std::optional<int> exit_code;
};

// One read_line after the prompt, with the given keys arriving together.
Outcome read_after(const std::string& prompt, const std::string& typed)
{
    // With nothing to type no burst is added, so a caller can script its own bursts beforehand, as
    // the Ctrl-C test does.
    if (!typed.empty()) {
        vc::type(typed);
    }
    Outcome outcome;
    outcome.exit_code = vc::run([&] {
        console_write(prompt);
        outcome.line = read_line().chars();
        outcome.returned = true;
    });
    return outcome;
}

}  // namespace

using LineEditor = ScenarioTest;

TEST_F(LineEditor, EchoesTheLineAndAcceptsItWithEnter)
{
    const auto outcome = read_after("> ", "a 1" + keys::enter);
    EXPECT_EQ(outcome.line, "a 1");
    EXPECT_EQ(vc::output(), "> a 1\n");
    EXPECT_EQ(vc::cursor_row(), 2);
    EXPECT_EQ(vc::cursor_column(), 1);
    // An accepted line becomes the one that Right recalls next.
    EXPECT_EQ(text_equals(recall_line, "a 1"), 1);
    EXPECT_EQ(input_cancelled, 0);
}

TEST_F(LineEditor, BackspaceAndLeftEraseTheLastCharacterOnScreenAndInTheLine)
{
    for (const std::string& erase : {keys::backspace, keys::left}) {
        reset_runtime();
        SCOPED_TRACE(testing::PrintToString(erase));
        // Two erases take off c and b, so x lands behind the a.
        const auto outcome = read_after("> ", "abc" + erase + erase + "x" + keys::enter);
        EXPECT_EQ(outcome.line, "ax");
        EXPECT_EQ(vc::line(1), "> ax");
    }
}

TEST_F(LineEditor, EraseOnAnEmptyLineDoesNothing)
{
    for (const std::string& erase : {keys::backspace, keys::left}) {
        reset_runtime();
        SCOPED_TRACE(testing::PrintToString(erase));
        const auto outcome = read_after("> ", erase + erase + "5" + keys::enter);
        EXPECT_EQ(outcome.line, "5");
        // The prompt must stay untouched: an erase with nothing typed may not step back over it.
        EXPECT_EQ(vc::output(), "> 5\n");
        EXPECT_EQ(vc::line(1), "> 5");
    }
}

TEST_F(LineEditor, EnterOnAnEmptyLineKeepsTheRecalledLine)
{
    recall_line = Text("123");
    const auto outcome = read_after("> ", keys::enter);
    EXPECT_EQ(outcome.line, "");
    EXPECT_EQ(vc::output(), "> \n");
    // An empty line is accepted but does not replace the line to recall.
    EXPECT_EQ(text_equals(recall_line, "123"), 1);
    EXPECT_EQ(input_cancelled, 0);
}

TEST_F(LineEditor, RightArrowCopiesThePreviousLineAtTheCursorsPosition)
{
    const std::string& r = keys::right;
    struct Case {
        std::string keys;
        std::string line;
    };
    // Right copies the character at the position given by the number typed so far. After a 9 that
    // is the second one, giving 92; after an erase the position steps back too; at or past the end
    // of 123 nothing is copied.
    const std::vector<Case> cases = {
        {r + r, "12"},
        {r + r + r, "123"},
        {r + r + r + r, "123"},
        {"9" + r, "92"},
        {r + r + keys::backspace + r, "12"},
        {"9" + keys::backspace + r, "1"},
        {"4567" + r, "4567"},
    };
    for (const auto& c : cases) {
        reset_runtime();
        SCOPED_TRACE(c.line);
        // Set again in each pass, because the line accepted in the pass before has replaced it.
        recall_line = Text("123");
        const auto outcome = read_after("> ", c.keys + keys::enter);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(vc::line(1), "> " + c.line);
        EXPECT_EQ(text_equals(recall_line, c.line.c_str()), 1);
    }
}

TEST_F(LineEditor, RightArrowBeforeAnyLineWasAcceptedDoesNothing)
{
    const auto outcome = read_after("> ", keys::right + keys::right + keys::enter);
    EXPECT_EQ(outcome.line, "");
    EXPECT_EQ(vc::output(), "> \n");
}

TEST_F(LineEditor, RecallsTheLineAcceptedByThePreviousCall)
{
    // Two bursts, one for each call: the first call's Enter uses up the first burst, and the
    // second call then recalls all three characters.
    vc::type("123" + keys::enter);
    vc::type(keys::right + keys::right + keys::right + keys::enter);
    std::string second;
    vc::run([&] {
        (void)read_line();
        second = read_line().chars();
    });
    EXPECT_EQ(second, "123");
}

TEST_F(LineEditor, EscapeClearsWhatWasTypedAndEndsTheLine)
{
    recall_line = Text("123");
    const auto outcome = read_after("Sides: ", "45" + keys::escape);
    EXPECT_EQ(outcome.line, "");
    EXPECT_EQ(vc::line(1), "Sides:") << "both characters are gone";
    // Erasing changes the screen but not the recorded output, which still shows the 45 and then a
    // line end.
    EXPECT_EQ(vc::output(), "Sides: 45\n");
    EXPECT_EQ(vc::cursor_row(), 2);
    EXPECT_EQ(vc::cursor_column(), 1);
    EXPECT_EQ(input_cancelled, 1);
    // A cancelled line is not kept for recall.
    EXPECT_EQ(text_equals(recall_line, "123"), 1);
}

TEST_F(LineEditor, EscapeReturnsTheCursorToWhereTheInputBegan)
{
    // Text after the prompt that Esc must not clear: the cursor goes back
    // exactly two columns, to where the 4 stood.
    vc::type("45" + keys::escape);
    vc::run([] {
        console_write("ab");
        // The cursor stands on the b, so the 4 overwrites it and the 5 goes to column 3. Esc
        // clears both and leaves the a.
        console_move_cursor(2, 1);
        (void)read_line();
    });
    EXPECT_EQ(vc::line(1), "a");
    vc::type("7" + keys::enter);
    vc::run([] { (void)read_line(); });
    EXPECT_EQ(input_cancelled, 0) << "every call starts uncancelled";
}

TEST_F(LineEditor, CtrlCShowsTheBreakTheNoticeAndEndsWithCodeOne)
{
    vc::type("7" + keys::ctrl_c);
    // At 50 ms the first tone is still sounding. These keys are then waiting when the notice
    // starts, and they must not close it.
    vc::type_at(50, "zz");  // typed during the pause: discarded
    vc::type("k");
    note_key_waits();
    const auto outcome = read_after("Choose: ", "");
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(vc::line(1), "Choose: 7" + ctrl_c_echo);
    EXPECT_EQ(vc::line(2), "");
    EXPECT_EQ(vc::line(3), break_notice);
    EXPECT_EQ(cursor_at_last_key_wait().row, 3);
    EXPECT_EQ(cursor_at_last_key_wait().column, 17);
    EXPECT_EQ(vc::keys_left(), 0u) << "zz discarded, k read";

    // The break sounds from 0 to 100 ms and the notice from 100 to 350, with a speaker_off ending
    // each tone.
    const auto heard = sound_events();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], (vc::Event{vc::Event::tone, 1000, 0}));
    EXPECT_EQ(heard[1].kind, vc::Event::speaker_off);
    EXPECT_EQ(heard[1].at_ms, 100u);
    EXPECT_EQ(heard[2], (vc::Event{vc::Event::tone, 1000, 100}));
    EXPECT_EQ(heard[3].kind, vc::Event::speaker_off);
    EXPECT_EQ(heard[3].at_ms, 350u);
}

TEST_F(LineEditor, IgnoresKeysOutsideItsTable)
{
    // Enter is the carriage return, so a line feed is ignored like other control codes. For an
    // extended key the scan code must be swallowed with its 0: the 72 of Up would otherwise be
    // typed as an H.
    const std::vector<std::string> ignored = {
        "\t",
        "\n",
        std::string(1, '\x01'),
        std::string(1, '\x1f'),
        std::string(1, '\x80'),
        std::string(1, '\xff'),
        keys::up,
        keys::down,
        keys::home,
        keys::end,
        keys::insert,
        keys::del,
        keys::f1,
        keys::f10,
        keys::f12,
    };
    for (const auto& key : ignored) {
        reset_runtime();
        SCOPED_TRACE(testing::PrintToString(key));
        const auto outcome = read_after("> ", "1" + key + "2" + keys::enter);
        EXPECT_EQ(outcome.line, "12");
        EXPECT_EQ(vc::output(), "> 12\n");
        EXPECT_TRUE(sound_events().empty());
    }
}

TEST_F(LineEditor, TypesDelAsACharacter)
{
    // Code 127 is stored and echoed; the backspace key sends code 8.
    const auto outcome = read_after("> ", "a\x7f" + keys::enter);
    EXPECT_EQ(outcome.line, "a\x7f");
    EXPECT_EQ(vc::line(1), "> a\x7f");
}

TEST_F(LineEditor, AnEchoIntoTheLastColumnEndsTheLineEmpty)
{
    // The menu prompt takes 58 columns, so the 22nd character lands in column 80 and the cursor
    // wraps to the next row.
    const std::string typed(22, '1');
    std::string recalled;
    for (int i = 0; i < 22; ++i) {
        recalled += keys::right;
    }
    // The loop variable hides the namespace of the same name, but keys::enter still works, since a
    // name before :: is looked up among namespaces and types, not variables.
    for (const auto& keys : {typed, recalled}) {
        reset_runtime();
        recall_line = Text("1234567890123456789012345");
        SCOPED_TRACE(keys.size());
        vc::type(keys + keys::enter);
        // Starts with a marker text so that an empty result proves that read_line returned one.
        std::string line = "not returned";
        vc::run([&] {
            console_write(menu_prompt);
            line = read_line().chars();
            console_write("X");
        });
        EXPECT_EQ(line, "");
        EXPECT_EQ(vc::line(1).size(), 80u) << "the echoed characters stay";
        EXPECT_EQ(vc::line(2), "X") << "no line end was written";
        EXPECT_EQ(vc::keys_left(), 1u) << "Enter is left for the next call";
        EXPECT_EQ(text_equals(recall_line, "1234567890123456789012345"), 1);
        EXPECT_EQ(input_cancelled, 0);
    }
}

TEST_F(LineEditor, TwentyOneCharactersFitBehindTheMenuPrompt)
{
    // One fewer than in the test above: the last echo lands in column 79 and nothing wraps.
    const std::string typed(21, '2');
    const auto outcome = read_after(menu_prompt, typed + keys::enter);
    EXPECT_EQ(outcome.line, typed);
}

TEST_F(LineEditor, OnTheBottomRowTheLineGoesOnAfterTheScroll)
{
    vc::type(std::string(25, '3') + keys::enter);
    std::string line;
    vc::run([&] {
        // On row 25 a wrap scrolls the screen and leaves the row number as it was, and here the
        // line is not ended by it.
        console_move_cursor(1, 25);
        console_write(menu_prompt);
        line = read_line().chars();
    });
    EXPECT_EQ(line, std::string(25, '3'));
    // Scrolled twice: by the echo into column 80 and by the line end.
    EXPECT_EQ(vc::line(23), menu_prompt + std::string(22, '3'));
    // 22 of the 25 characters fill the prompt's row, which leaves three for the next.
    EXPECT_EQ(vc::line(24), "333");
    EXPECT_EQ(vc::line(25), "");
}

TEST_F(LineEditor, StoresAtMost256CharactersEvenAfterAnErase)
{
    std::string first_256;
    for (int i = 0; i < 256; ++i) {
        first_256 += static_cast<char>('a' + i % 26);
    }
    struct Case {
        std::string keys;
        std::string line;
    };
    // Extra characters after the 256th are dropped. Once 256 is reached, an erase brings the line
    // to 255 and QR is still not stored. An erase before that point, at 200, costs nothing: 199
    // characters and the 57 that follow make 256.
    const std::vector<Case> cases = {
        {first_256 + "XYZ", first_256},
        {first_256 + keys::backspace + "QR", first_256.substr(0, 255)},
        {first_256.substr(0, 200) + keys::backspace + first_256.substr(199), first_256},
    };
    for (const auto& c : cases) {
        reset_runtime();
        vc::type(c.keys + keys::enter);
        std::string line;
        vc::run([&] {
            // Starting on the bottom row lets the line run on over several rows instead of ending
            // at column 80.
            console_move_cursor(1, 25);
            line = read_line().chars();
        });
        EXPECT_EQ(line, c.line);
    }
}

// Once the line has reached 256 it stores no more, and the typed count and
// the stored length part; Right goes by the count, as the cursor does.
TEST_F(LineEditor, OnceTheLineStoresNoMoreRightCopiesAtTheTypedCount)
{
    std::string previous;
    // Longer than the 256 that are stored, so the recalled line still has characters at positions
    // 253 and 254, which the two Rights copy.
    for (int i = 0; i < 300; ++i) {
        previous += static_cast<char>('A' + i % 26);
    }
    std::string typed;
    for (int i = 0; i < 260; ++i) {
        typed += static_cast<char>('a' + i % 26);
    }
    std::string ten_erased;
    // 260 characters end 20 cells into their fourth row, so ten erases stay within that row.
    for (int i = 0; i < 10; ++i) {
        ten_erased += keys::backspace;
    }
    vc::type(previous + keys::enter);
    // 250 stored after the erase; 789 and the recalled characters are only
    // echoed.
    vc::type(typed + ten_erased + "789" + keys::right + keys::right + keys::enter);
    std::string line;
    vc::run([&] {
        console_move_cursor(1, 25);
        (void)read_line();
        console_move_cursor(1, 25);
        line = read_line().chars();
    });
    EXPECT_EQ(line, typed.substr(0, 250));
    // Characters 240 to 249 begin the row; the count stood at 253 for the
    // first Right.
    EXPECT_EQ(vc::line(24), typed.substr(240, 10) + "789" + previous.substr(253, 2));
    EXPECT_EQ(text_equals(recall_line, typed.substr(0, 250).c_str()), 1);
}

TEST_F(LineEditor, EndOfInputAtAPromptEndsTheRunQuietlyWithCodeOne)
{
    const auto outcome = read_after("> ", "12");
    EXPECT_FALSE(outcome.returned);
    EXPECT_EQ(outcome.exit_code, 1);
    // The line end comes from the end of the run, as the cursor was not in column 1; no notice is
    // written.
    EXPECT_EQ(vc::output(), "> 12\n");
    for (const auto& event : sound_events()) {
        // Silencing the speaker on the way out is allowed, sounding a tone is not.
        EXPECT_NE(event.kind, vc::Event::tone);
    }
}
