// The virtual PC: a PC's text screen, keyboard, clock, speaker and mouse in
// memory behind the console services, for tests. Keys come from a script, tones and waits are
// recorded on a virtual clock (nothing ever sleeps), and the process exit
// hands the exit code back to the test, so a whole run fits in one test.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_screen.h"

namespace virtual_console {

struct Event {
    enum Kind { tone, speaker_off, wait, mouse_reset, mouse_hide, mouse_state, bell };
    Kind kind;
    int value;            // hertz, milliseconds or the button state
    std::uint64_t at_ms;  // the virtual clock when it happened
    bool operator==(const Event&) const = default;
};

// A blank screen of the given size with the cursor at column 1, row 1; no
// keys, no events, no mouse, virtual time 0, clock 0, keyboard input.
void reset(int columns = default_screen_columns, int rows = default_screen_rows);

// Keys already waiting now, as type-ahead is.
void type_ahead(std::string_view codes);
// A burst of keys that arrives together the next time the program blocks
// for a key with nothing waiting. Bursts arrive in the order given.
void type(std::string_view codes);
// A burst that arrives once the virtual clock reaches at_ms.
void type_at(std::uint64_t at_ms, std::string_view codes);
// Key codes not yet read, arrived or not.
std::size_t keys_left();
// false makes the input a piped script instead of a keyboard.
void set_input_is_keyboard(bool keyboard);

void set_clock(std::uint32_t seconds);
// A present mouse whose function 3 answers the given states in turn; the
// last state repeats.
void set_mouse(std::vector<std::uint16_t> button_states);

// The screen's row as code page 437 codes, trailing blanks removed.
std::string line(int row);
// Every row from the top down to the last non-blank one.
std::vector<std::string> lines();
int cursor_column();
int cursor_row();
// Every character and line end written, as written ("\n" for a line end).
const std::string& output();
const std::vector<Event>& events();
std::uint64_t now_ms();

// A watch on a run, for a harness that bounds it (a fuzzer): called before
// each key read, test or wait, and after each character or line end
// written. None unless set; reset leaves it.
enum class Service { key, output };
void set_service_hook(void (*hook)(Service service));

// Runs body. Returns the exit code when it ended the process through
// console_exit or stop, nothing when it returned.
std::optional<int> run(const std::function<void()>& body);
// Ends the run where it stands, as a process ended from outside: unlike
// console_exit it writes nothing, so the screen stays as the run left it.
[[noreturn]] void stop(int exit_code);

}  // namespace virtual_console
