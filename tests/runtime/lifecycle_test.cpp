/*
 * Checks how a run starts and ends, by running the runtime calls inside vc::run and inspecting the
 * exit code, the keys left over and the recorded events. Starting resets the mouse and, at a
 * keyboard, discards waiting keys; ending silences the speaker, waits for released mouse buttons
 * and may wait for a closing key. Event order and virtual time show whether these steps happen in
 * the right sequence. mouse_present and pointer_hidden are globals shared by the start and the
 * end.
 */
#include "runtime/lifecycle.h"

#include <algorithm>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "runtime/line_editor.h"
#include "tests/support/keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;

namespace {

using Kind = vc::Event::Kind;

// Values come back in the order recorded, so a caller can compare a whole series of mouse states,
// or use just the size to count events.
std::vector<int> values_of(Kind kind)
{
    std::vector<int> values;
    for (const auto& event : vc::events()) {
        if (event.kind == kind) {
            values.push_back(event.value);
        }
    }
    return values;
}

bool any_mouse_request_after_reset()
{
    // The reset itself is not looked for, as it is sent even without a mouse to find out whether
    // there is one.
    return std::any_of(vc::events().begin(), vc::events().end(), [](const vc::Event& event) {
        return event.kind == vc::Event::mouse_hide || event.kind == vc::Event::mouse_state;
    });
}

}  // namespace

using RuntimeStart = ScenarioTest;

TEST_F(RuntimeStart, NotesAPresentMouseAndLeavesThePointerHidden)
{
    vc::set_mouse({0});
    runtime_start();
    EXPECT_EQ(mouse_present, 1);
    EXPECT_EQ(pointer_hidden, 1);
    EXPECT_EQ(values_of(vc::Event::mouse_reset).size(), 1u);
    EXPECT_TRUE(vc::output().empty());
    EXPECT_TRUE(values_of(vc::Event::tone).empty());
}

TEST_F(RuntimeStart, WithoutAMouseThePointerStillCountsAsHidden)
{
    runtime_start();
    EXPECT_EQ(mouse_present, 0);
    EXPECT_EQ(pointer_hidden, 1);
}

TEST_F(RuntimeStart, DiscardsTypeAheadAtAKeyboardButNotLaterKeys)
{
    vc::type_ahead("12" + keys::right + keys::enter);
    // This burst is not waiting yet while runtime_start discards, so it survives and becomes the
    // line.
    vc::type("7" + keys::enter);
    std::string line;
    vc::run([&] {
        runtime_start();
        line = read_line().chars();
    });
    EXPECT_EQ(line, "7");
    EXPECT_EQ(vc::output(), "7\n");
}

TEST_F(RuntimeStart, KeepsTheKeysOfAPipedScript)
{
    // With input that is not a keyboard, waiting keys are the script itself, and discarding them
    // would lose it.
    vc::set_input_is_keyboard(false);
    vc::type_ahead("12" + keys::enter);
    std::string line;
    vc::run([&] {
        runtime_start();
        line = read_line().chars();
    });
    EXPECT_EQ(line, "12");
}

using RunEnd = ScenarioTest;

TEST_F(RunEnd, EndProgramSilencesTheSpeakerAndExitsWithItsCode)
{
    vc::set_mouse({0});
    const auto code = vc::run([] {
        runtime_start();
        end_program(3);
    });
    EXPECT_EQ(code, 3);
    // Just one speaker_off in the whole run means that the start sends none and the end sends one.
    EXPECT_EQ(values_of(vc::Event::speaker_off).size(), 1u);
    EXPECT_TRUE(vc::output().empty());
}

TEST_F(RunEnd, AnyKeyClosesWithCodeZeroDiscardingEveryWaitingKey)
{
    // Right and F10 are two codes each, a 0 and a scan code, so the closing read must not leave
    // the second one behind.
    for (const std::string& key : {std::string("q"), keys::right, keys::f10, keys::escape}) {
        // The fixture sets up once per test, so each pass has to clear the events and keys of the
        // one before.
        reset_runtime();
        SCOPED_TRACE(testing::PrintToString(key));
        vc::type(key + "zz");
        const auto code = vc::run([] {
            runtime_start();
            end_on_key();
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(vc::output().empty()) << "the key is never echoed";
        EXPECT_EQ(vc::keys_left(), 0u);
        EXPECT_TRUE(values_of(vc::Event::tone).empty());
    }
}

TEST_F(RunEnd, EndOfInputCountsAsTheClosingKey)
{
    const auto code = vc::run([] {
        runtime_start();
        end_on_key();
    });
    EXPECT_EQ(code, 0);
}

TEST_F(RunEnd, AHeldMouseButtonDelaysTheCloseUntilItIsReleased)
{
    vc::set_mouse({1, 3, 1, 0});
    vc::type("k");
    const auto code = vc::run([] {
        runtime_start();
        end_on_key();
    });
    EXPECT_EQ(code, 0);
    // The poll goes on while the state is not 0: three held states, then the release, and no fifth
    // request.
    EXPECT_EQ(values_of(vc::Event::mouse_state), (std::vector<int>{1, 3, 1, 0}));
    EXPECT_TRUE(values_of(vc::Event::mouse_hide).empty()) << "the pointer was never shown";
}

TEST_F(RunEnd, WithoutAMouseNoRequestFollowsTheReset)
{
    vc::type("k");
    vc::run([] {
        runtime_start();
        end_on_key();
    });
    EXPECT_FALSE(any_mouse_request_after_reset());
}

using Notice = ScenarioTest;

TEST_F(Notice, IsWrittenOnANewLineWithItsToneAndReadsExactlyOneKey)
{
    vc::type("abc");
    // Must come before the run, so that the cursor position at the key wait is noted.
    note_key_waits();
    const auto code = vc::run([] {
        runtime_start();
        end_with_notice(1);
    });
    EXPECT_EQ(code, 1);
    // The last line end is the console's, at the end of the run.
    EXPECT_EQ(vc::output(), "\n" + break_notice + "\n");
    EXPECT_EQ(cursor_at_last_key_wait().row, 2);
    // Column 17 of row 2 is right behind a notice of 16 characters: the cursor waits there, with
    // no line end written yet.
    EXPECT_EQ(cursor_at_last_key_wait().column, 17);
    EXPECT_EQ(vc::keys_left(), 2u) << "the keys after the first stay unread";

    std::vector<vc::Event> sound;
    for (const auto& event : vc::events()) {
        if (event.kind == vc::Event::tone || event.kind == vc::Event::speaker_off) {
            sound.push_back(event);
        }
    }
    ASSERT_EQ(sound.size(), 3u);
    EXPECT_EQ(sound[0].kind, vc::Event::speaker_off);
    // The tone starts in the same millisecond as the first silencing and lasts 250 ms.
    EXPECT_EQ(sound[1], (vc::Event{vc::Event::tone, 1000, sound[0].at_ms}));
    EXPECT_EQ(sound[2].kind, vc::Event::speaker_off);
    EXPECT_EQ(sound[2].at_ms - sound[1].at_ms, 250u);
}

TEST_F(Notice, KeysWaitingBeforeTheClosingStepsDoNotEndItsWait)
{
    vc::type_ahead("xy");
    vc::type("k");
    vc::run([] { end_with_notice(1); });
    // The untimed k arrives when the notice blocks for a key, after the discarding is done.
    EXPECT_EQ(vc::keys_left(), 0u) << "x and y discarded, k read";
}

TEST_F(Notice, AKeyPressedDuringTheToneEndsTheWaitOnceTheToneIsOver)
{
    vc::type_at(100, "k");
    vc::type("never");
    vc::run([] { end_with_notice(1); });
    // The k arrives at 100 ms but is read at 250, when the tone ends. The five keys of "never"
    // would arrive only at a further blocking read, which does not happen.
    EXPECT_EQ(vc::keys_left(), 5u);
    EXPECT_EQ(vc::now_ms(), 250u);
}

TEST_F(Notice, WaitsForTheMouseBeforeTheNoticeIsWritten)
{
    vc::set_mouse({1, 0});
    vc::type("k");
    vc::run([] {
        // Set by hand because runtime_start, which would ask for the mouse, is not called here.
        mouse_present = 1;
        pointer_hidden = 1;
        end_with_notice(1);
    });
    std::size_t last_poll = 0;
    std::size_t first_tone = 0;
    const auto& events = vc::events();
    // Walking backwards, the first mouse_state met is the last poll, while first_tone is
    // overwritten until it holds the earliest tone. Testing i before the decrement keeps the
    // unsigned index from wrapping below 0.
    for (std::size_t i = events.size(); i-- > 0;) {
        if (events[i].kind == vc::Event::mouse_state && last_poll == 0) {
            last_poll = i;
        }
        if (events[i].kind == vc::Event::tone) {
            first_tone = i;
        }
    }
    EXPECT_LT(last_poll, first_tone);
    EXPECT_EQ(values_of(vc::Event::mouse_state), (std::vector<int>{1, 0}));
}

TEST_F(Notice, EndOfInputEndsItsWaitAndTheCodeStands)
{
    // Two codes show that the caller's code is returned and not a fixed 1.
    for (const std::int16_t exit_code : {std::int16_t{1}, std::int16_t{7}}) {
        reset_runtime();
        const auto code = vc::run([&] { end_with_notice(exit_code); });
        EXPECT_EQ(code, exit_code);
        EXPECT_EQ(vc::output(), "\n" + break_notice + "\n");
    }
}
