/*
 * Drives the virtual console through the console_ and mouse_ calls a program makes, then reads the
 * outcome back through the vc functions as screen rows, written text, recorded events and elapsed
 * time. Screen, scripted keys, mouse and clock are shared state behind free functions, so the
 * fixture resets them before each test. Keys come in two ways: type_ahead has them waiting at
 * once, while a typed burst arrives when a read blocks or when its time is reached. The clock
 * moves on through console_wait, or through a blocking read that has to reach a timed burst.
 */
#include "platform/virtual/virtual_console.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"

namespace vc = virtual_console;

namespace {

using Kind = vc::Event::Kind;

// Every key code delivered until end of input.
std::vector<int> read_all_keys()
{
    std::vector<int> codes;
    // Each read blocks, so this also draws in bursts that have not arrived yet and can move the
    // clock forward.
    for (int code = console_read_key(); code != console_end_of_input; code = console_read_key()) {
        codes.push_back(code);
    }
    return codes;
}

std::vector<int> codes_of(const std::string& keys)
{
    std::vector<int> codes;
    for (const char key : keys) {
        // Going through unsigned char keeps a byte such as 0xc4 at 196 where char is signed, which
        // is how a key code is counted.
        codes.push_back(static_cast<unsigned char>(key));
    }
    return codes;
}

class VirtualConsole : public ::testing::Test {
protected:
    void SetUp() override { vc::reset(); }
};

TEST_F(VirtualConsole, WritingIntoTheLastColumnWrapsAtOnceAndTheBottomRowScrolls)
{
    // On a screen of 4 columns and 3 rows, "abcd" fills row 1 exactly and the cursor is already on
    // row 2 before anything more is written.
    vc::reset(4, 3);
    console_write("abcd");
    EXPECT_EQ(vc::cursor_column(), 1);
    EXPECT_EQ(vc::cursor_row(), 2);

    console_write("ef");
    console_line_end();
    EXPECT_EQ(vc::cursor_column(), 1);
    EXPECT_EQ(vc::cursor_row(), 3);

    // The last cell of the screen: the screen scrolls and the row stays.
    console_write("ghij");
    EXPECT_EQ(vc::cursor_column(), 1);
    EXPECT_EQ(vc::cursor_row(), 3);
    // The scroll dropped "abcd" and left an empty bottom row, which lines() does not include.
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{"ef", "ghij"}));

    console_write("k");
    console_line_end();
    EXPECT_EQ(vc::cursor_row(), 3);
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{"ghij", "k"}));
    // The output is the text as written: a wrap adds no line end to it, and scrolled-off text
    // stays in it.
    EXPECT_EQ(vc::output(), "abcdef\nghijk\n");
}

TEST_F(VirtualConsole, CellsHoldCodePage437CodesAsWritten)
{
    console_write_char(196);
    console_write_char(217);
    console_write(" x ");
    // 196 and 217 are the bytes 0xc4 and 0xd9. The blank written after x is missing from line(),
    // yet the cursor counts it: five cells written put it in column 6.
    EXPECT_EQ(vc::line(1), "\xc4\xd9 x");
    EXPECT_EQ(console_cursor_column(), 6);
    // Rows count from 1 to 25, and a row outside that range reads as empty.
    EXPECT_EQ(vc::line(0), "");
    EXPECT_EQ(vc::line(26), "");
}

TEST_F(VirtualConsole, MovesOffTheScreenAreNotAppliedAndClearingKeepsTheCursor)
{
    console_write("prompt: 12345");
    // Column 9 is where the 1 stands, behind seven characters and a blank.
    console_move_cursor(9, 1);
    console_clear_to_end_of_row();
    EXPECT_EQ(vc::line(1), "prompt:");
    EXPECT_EQ(console_cursor_column(), 9);
    EXPECT_EQ(console_cursor_row(), 1);

    struct Move {
        int column;
        int row;
    };
    // One step past each edge, then both coordinates far outside. The whole move is dropped rather
    // than clamped, so the cursor keeps column 9 and row 1.
    for (const Move move : {Move{0, 1}, Move{81, 1}, Move{1, 0}, Move{1, 26}, Move{-5, -5}}) {
        console_move_cursor(move.column, move.row);
        EXPECT_EQ(console_cursor_column(), 9);
        EXPECT_EQ(console_cursor_row(), 1);
    }
    console_move_cursor(80, 25);
    EXPECT_EQ(console_cursor_column(), 80);
    EXPECT_EQ(console_cursor_row(), 25);
}

TEST_F(VirtualConsole, TypeAheadWaitsAtOnceWhileABurstArrivesOnlyWhenTheProgramBlocks)
{
    // The explicit length is needed because the literal holds a zero byte, which would otherwise
    // end the string after the a.
    vc::type_ahead(std::string("a\0K", 3));
    vc::type("12");
    vc::type("3");
    EXPECT_EQ(vc::keys_left(), 6U);

    // Discarding what waits, as a program does at its start, leaves the
    // bursts alone.
    ASSERT_TRUE(console_key_waiting());
    while (console_key_waiting()) {
        console_read_key();
    }
    EXPECT_EQ(vc::keys_left(), 3U);

    // Waiting makes the first burst arrive without using up a key, so both of its keys can still
    // be read.
    ASSERT_TRUE(console_wait_for_key());
    EXPECT_TRUE(console_key_waiting());
    EXPECT_EQ(console_read_key(), '1');
    EXPECT_EQ(console_read_key(), '2');
    // The second burst comes only once the first is used up.
    EXPECT_FALSE(console_key_waiting());
    EXPECT_EQ(console_read_key(), '3');

    EXPECT_FALSE(console_key_waiting());
    // With the script used up, a wait reports false instead of blocking forever. No burst had a
    // time, so the clock is still at 0.
    EXPECT_FALSE(console_wait_for_key());
    EXPECT_EQ(console_read_key(), console_end_of_input);
    EXPECT_EQ(vc::keys_left(), 0U);
    EXPECT_EQ(vc::now_ms(), 0U);
}

TEST_F(VirtualConsole, TimedBurstsArriveWhenTheClockReachesThem)
{
    // Given out of order on purpose: the time decides, not the order of the calls.
    vc::type_at(400, "late");
    vc::type_at(100, "x");
    vc::type("now");

    EXPECT_FALSE(console_key_waiting());
    console_wait(150);
    // The wait passed 100 ms: that burst is waiting, the untimed one not.
    ASSERT_TRUE(console_key_waiting());
    EXPECT_EQ(console_read_key(), 'x');
    EXPECT_FALSE(console_key_waiting());

    // A blocking read takes the untimed burst first, then runs the clock on.
    EXPECT_EQ(read_all_keys(), codes_of("nowlate"));
    EXPECT_EQ(vc::now_ms(), 400U);
}

TEST_F(VirtualConsole, BurstsAtTheSameTimeArriveInTheOrderGiven)
{
    console_wait(50);
    vc::type_at(200, "b");
    vc::type_at(10, "a");  // already past: arrives at once
    vc::type_at(200, "c");
    EXPECT_TRUE(console_key_waiting());
    // The late-given a comes first because 10 ms had passed by the time the clock stood at 50.
    // Then the clock runs to 200, where b precedes c as scripted.
    EXPECT_EQ(read_all_keys(), codes_of("abc"));
    EXPECT_EQ(vc::now_ms(), 200U);
}

TEST_F(VirtualConsole, TonesWaitsAndMouseRequestsAreRecordedOnTheVirtualClock)
{
    console_tone(1000);
    console_wait(100);
    console_speaker_off();
    console_tone(440);
    console_wait(150);
    EXPECT_EQ(mouse_reset(), 0);
    EXPECT_EQ(mouse_button_state(), 0U);
    mouse_hide_pointer();

    // An event carries the time at which it began: the first wait is stamped 0, and what follows
    // it 100. Mouse requests are recorded even though no mouse is set and the reset answers 0.
    const std::vector<vc::Event> expected = {
        {Kind::tone, 1000, 0},  {Kind::wait, 100, 0},        {Kind::speaker_off, 0, 100}, {Kind::tone, 440, 100},
        {Kind::wait, 150, 100}, {Kind::mouse_reset, 0, 250}, {Kind::mouse_state, 0, 250}, {Kind::mouse_hide, 0, 250},
    };
    EXPECT_EQ(vc::events(), expected);
    EXPECT_EQ(vc::now_ms(), 250U);
}

TEST_F(VirtualConsole, AMouseAnswersItsStatesInTurnWhetherPolledOrWaitedFor)
{
    struct Style {
        const char* name;
        bool wait_between;
    };
    for (const Style style : {Style{"polled", false}, Style{"waited for", true}}) {
        SCOPED_TRACE(style.name);
        vc::reset();
        vc::set_mouse({1, 3, 0});
        EXPECT_EQ(mouse_reset(), -1);
        std::vector<int> answers;
        for (;;) {
            const std::uint16_t state = mouse_button_state();
            answers.push_back(state);
            // The limit of six answers ends the loop should the states never reach 0, so a failure
            // shows up as a wrong list and not as a hang.
            if (state == 0 || answers.size() > 5) {
                break;
            }
            if (style.wait_between) {
                // Waiting must not use up a state, or the second style would skip the 3.
                mouse_wait_for_event();
            }
        }
        EXPECT_EQ(answers, (std::vector<int>{1, 3, 0}));
        // The last state repeats.
        EXPECT_EQ(mouse_button_state(), 0U);
    }
}

TEST_F(VirtualConsole, ResetStartsOverFromANewProcessesState)
{
    vc::set_mouse({1});
    vc::set_input_is_keyboard(false);
    vc::set_clock(1234567890U);
    vc::type_ahead("k");
    vc::type("k");
    console_write("x");
    console_wait(10);
    EXPECT_FALSE(console_input_is_keyboard());
    // The clock value set by hand is still the same after a wait of 10 ms; it is separate from
    // now_ms.
    EXPECT_EQ(console_clock(), 1234567890U);

    vc::reset();
    EXPECT_TRUE(console_input_is_keyboard());
    EXPECT_EQ(console_clock(), 0U);
    // This request is itself recorded, which is why the event list below holds one entry and not
    // none.
    EXPECT_EQ(mouse_reset(), 0);
    EXPECT_EQ(vc::keys_left(), 0U);
    EXPECT_TRUE(vc::lines().empty());
    EXPECT_EQ(vc::output(), "");
    EXPECT_EQ(vc::now_ms(), 0U);
    EXPECT_EQ(vc::events().size(), 1U);  // the reset just asked for
    EXPECT_EQ(vc::cursor_column(), 1);
    EXPECT_EQ(vc::cursor_row(), 1);
}

TEST_F(VirtualConsole, ExitHandsItsCodeBackToRunThroughWhatTheBodyHolds)
{
    bool after_exit = false;
    const auto ended = vc::run([&] {
        // Freed while the exit unwinds; the sanitizer build sees a leak.
        const auto held = std::make_unique<std::string>("held while ending");
        console_write(*held);
        // The exit leaves the body by unwinding, so the line after it must not run and the held
        // string is destroyed.
        console_exit(-2);
        after_exit = true;
    });
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, -2);
    EXPECT_FALSE(after_exit);
    EXPECT_EQ(vc::output(), "held while ending\n") << "the run ends in column 1";

    // A body that returns by itself yields no value, which keeps it apart from an exit with code
    // 0.
    EXPECT_EQ(vc::run([] { console_write("done"); }), std::nullopt);
    EXPECT_EQ(vc::run([] { console_exit(0); }), std::optional<int>(0));
}

}  // namespace
