// The console contract on the virtual PC: the probe runs in process, and the
// screen is read cell by cell as the PC shows its codes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/screen_text/code_page_437.h"
#include "platform/virtual/virtual_console.h"
#include "tests/platform/console_contract.h"
#include "tests/platform/console_probe.h"
#include "tests/support/keys.h"

namespace vc = virtual_console;

namespace {

// Keys reach the virtual PC as the codes the console delivers.
std::string codes_of(const std::string& key)
{
    // The names must match the key names in the contract's table letter for letter, since the
    // search below compares whole strings. A new key name in the table needs an entry here.
    static const std::vector<std::pair<std::string, std::string>> names = {{"Enter", keys::enter},
                                                                           {"Backspace", keys::backspace},
                                                                           {"Esc", keys::escape},
                                                                           {"Ctrl-C", keys::ctrl_c},
                                                                           {"Tab", "\t"},
                                                                           {"Left", keys::left},
                                                                           {"Right", keys::right},
                                                                           {"Up", keys::up},
                                                                           {"Down", keys::down},
                                                                           {"Home", keys::home},
                                                                           {"End", keys::end},
                                                                           {"Insert", keys::insert},
                                                                           {"Delete", keys::del},
                                                                           {"PageUp", keys::extended(scan_page_up)},
                                                                           {"PageDown", keys::extended(scan_page_down)},
                                                                           {"F1", keys::f1},
                                                                           {"F10", keys::f10}};
    for (const auto& [name, codes] : names) {
        if (name == key) {
            return codes;
        }
    }
    // This failure doesn't stop the test: the step adds no codes and the run goes on, so later
    // mismatches of the same line may only follow from it.
    ADD_FAILURE() << "no such key: " << key;
    return {};
}

// The row as the PC screen shows it, in UTF-8, trailing blanks left off.
std::string shown_row(int row)
{
    std::string shown;
    const std::string codes = vc::line(row);
    for (const char code : codes) {
        // Without the cast, codes from 128 up would be negative where char is signed: 196 would
        // arrive as -60.
        append_utf8(shown, code_page_437_glyph(static_cast<unsigned char>(code)));
    }
    // For "42" and blanks the last other character is at 1, so erasing starts at 2. A blank row
    // gives npos, which wraps to 0 when 1 is added, and the row becomes empty.
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown;
}

// Carries the current line's choice to the hook, which is handed nothing but the service. The test
// sets it before each run.
bool input_may_end = false;

// A line that does not end the input is over when the probe asks for a key
// that will never come: the run stops there, before the probe sees the end,
// with the screen as it stands, as a driver of a real console reads it.
void stop_when_the_keys_run_out(vc::Service service)
{
    if (service == vc::Service::key && vc::keys_left() == 0 && !input_may_end) {
        vc::stop(contract_run_stopped);
    }
}

class ConsoleContractVirtual : public ::testing::TestWithParam<ContractLine> {
protected:
    // Runs after a failed ASSERT too, so the hook can't stay behind and stop a later run.
    void TearDown() override { vc::set_service_hook(nullptr); }
};

TEST_P(ConsoleContractVirtual, Holds)
{
    const ContractLine& line = GetParam();
    vc::reset();
    std::string codes;
    // An end_of_input step adds no codes; what happens once the codes run out is settled by
    // input_may_end.
    for (const auto& step : line.sent) {
        if (step.kind == ContractStep::typed) {
            codes += step.text;
        } else if (step.kind == ContractStep::key) {
            codes += codes_of(step.text);
        }
    }
    // All the keys are queued before the run, so none left means that the probe has taken the
    // whole line.
    vc::type(codes);
    input_may_end = line.ends_input();
    vc::set_service_hook(stop_when_the_keys_run_out);
    const char* const argv[] = {"console_probe"};
    const auto exit_code = vc::run([&] { console_probe_run(1, argv); });

    std::string screen;
    for (int row = 1; row <= default_screen_rows; ++row) {
        screen += shown_row(row) + "\n";
    }
    // Rows the line doesn't name go unchecked, but the message shows the full screen.
    for (const auto& expected : line.rows) {
        EXPECT_EQ(shown_row(expected.row), expected.text) << "row " << expected.row << " of\n" << screen;
    }
    if (line.cursor) {
        EXPECT_EQ(vc::cursor_column(), line.cursor->first);
        EXPECT_EQ(vc::cursor_row(), line.cursor->second);
    }
    if (line.tone) {
        const auto& events = vc::events();
        auto start = std::find_if(events.begin(), events.end(), [&](const vc::Event& e) {
            return e.kind == vc::Event::tone && e.value == line.tone->hertz;
        });
        // Fatal, because the search below starts one past this event.
        ASSERT_NE(start, events.end()) << "no tone of " << line.tone->hertz << " Hz";
        // A tone lasts until the speaker goes off or another tone replaces it: on at 100 ms and
        // off at 300 ms makes 200, which must match exactly.
        auto stop = std::find_if(start + 1, events.end(), [](const vc::Event& e) {
            return e.kind == vc::Event::tone || e.kind == vc::Event::speaker_off;
        });
        ASSERT_NE(stop, events.end()) << "the tone never stopped";
        EXPECT_EQ(stop->at_ms - start->at_ms, static_cast<std::uint64_t>(line.tone->milliseconds));
    }
    const bool rang = std::any_of(vc::events().begin(), vc::events().end(),
                                  [](const vc::Event& e) { return e.kind == vc::Event::bell; });
    // Checked for every line: one that names no bell requires that none rang.
    EXPECT_EQ(rang, line.bell);
    if (line.exit_code) {
        EXPECT_EQ(exit_code, line.exit_code);
    } else {
        // With no exit code in the line, the probe must still have been waiting for a key when the
        // hook stopped it.
        EXPECT_EQ(exit_code, contract_run_stopped) << "the probe ended by itself";
    }
}

// Behaviours become test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ConsoleContractVirtual,
                         ::testing::ValuesIn(console_contract_read(CONSOLE_CONTRACT_PATH)),
                         [](const auto& p) { return p.param.behaviour; });

}  // namespace
