#include "platform/virtual/virtual_console.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/console.h"

namespace virtual_console {
namespace {

// Thrown by console_exit and caught by run alone: the process end of a test.
struct ProcessExit {
    int code;
};

struct TimedBurst {
    std::uint64_t at_ms;
    std::string codes;
};

struct Screen {
    int columns = 80;
    int rows = 25;
    std::vector<unsigned char> cells;
    int column = 1;
    int row = 1;

    std::deque<unsigned char> waiting;
    std::deque<std::string> bursts;
    // Kept in order of arrival: by time, then in the order given.
    std::vector<TimedBurst> timed;
    bool keyboard = true;

    std::uint32_t clock_seconds = 0;
    std::uint64_t now = 0;

    bool mouse_present = false;
    std::vector<std::uint16_t> mouse_states;
    std::size_t mouse_index = 0;
    // Whether function 3 has answered the current state already.
    bool mouse_state_read = false;

    std::string written;
    std::vector<Event> recorded;
};

Screen blank_screen(int columns, int rows)
{
    Screen fresh;
    fresh.columns = std::max(columns, 1);
    fresh.rows = std::max(rows, 1);
    fresh.cells.assign(static_cast<std::size_t>(fresh.columns * fresh.rows), static_cast<unsigned char>(' '));
    return fresh;
}

Screen screen = blank_screen(80, 25);
void (*service_hook)(Service) = nullptr;

unsigned char& cell(int column, int row)
{
    const auto index = static_cast<std::size_t>((row - 1) * screen.columns + (column - 1));
    return screen.cells[index];
}

void scroll_up()
{
    const auto width = static_cast<std::size_t>(screen.columns);
    std::copy(screen.cells.begin() + static_cast<std::ptrdiff_t>(width), screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - static_cast<std::ptrdiff_t>(width), screen.cells.end(),
              static_cast<unsigned char>(' '));
}

void next_row()
{
    screen.column = 1;
    if (screen.row == screen.rows) {
        scroll_up();
    } else {
        ++screen.row;
    }
}

void record(Event::Kind kind, int value)
{
    screen.recorded.push_back(Event{kind, value, screen.now});
}

void append(std::deque<unsigned char>& queue, std::string_view codes)
{
    for (const char code : codes) {
        queue.push_back(static_cast<unsigned char>(code));
    }
}

// Moves every timed burst whose time has come into the waiting keys.
void deliver_due_bursts()
{
    auto due = screen.timed.begin();
    while (due != screen.timed.end() && due->at_ms <= screen.now) {
        append(screen.waiting, due->codes);
        ++due;
    }
    screen.timed.erase(screen.timed.begin(), due);
}

// What a blocking key wait does: delivers what is due; with nothing
// waiting, the next burst arrives, or else the clock runs on to the next
// timed one. False when no key can come again.
bool block_for_key()
{
    deliver_due_bursts();
    while (screen.waiting.empty()) {
        if (!screen.bursts.empty()) {
            append(screen.waiting, screen.bursts.front());
            screen.bursts.pop_front();
        } else if (!screen.timed.empty()) {
            screen.now = std::max(screen.now, screen.timed.front().at_ms);
            deliver_due_bursts();
        } else {
            return false;
        }
    }
    return true;
}

void notify(Service service)
{
    if (service_hook != nullptr) {
        service_hook(service);
    }
}

[[noreturn]] void end_process(std::int16_t exit_code)
{
    throw ProcessExit{exit_code};
}

}  // namespace

void reset(int columns, int rows)
{
    screen = blank_screen(columns, rows);
}

void type_ahead(std::string_view codes)
{
    append(screen.waiting, codes);
}

void type(std::string_view codes)
{
    screen.bursts.emplace_back(codes);
}

void type_at(std::uint64_t at_ms, std::string_view codes)
{
    const auto after = std::upper_bound(screen.timed.begin(), screen.timed.end(), at_ms,
                                        [](std::uint64_t at, const TimedBurst& burst) { return at < burst.at_ms; });
    screen.timed.insert(after, TimedBurst{at_ms, std::string(codes)});
}

std::size_t keys_left()
{
    std::size_t count = screen.waiting.size();
    for (const std::string& burst : screen.bursts) {
        count += burst.size();
    }
    for (const TimedBurst& burst : screen.timed) {
        count += burst.codes.size();
    }
    return count;
}

void set_input_is_keyboard(bool keyboard)
{
    screen.keyboard = keyboard;
}

void set_clock(std::uint32_t seconds)
{
    screen.clock_seconds = seconds;
}

void set_mouse(std::vector<std::uint16_t> button_states)
{
    screen.mouse_present = true;
    screen.mouse_states = std::move(button_states);
    if (screen.mouse_states.empty()) {
        screen.mouse_states.push_back(0);
    }
    screen.mouse_index = 0;
    screen.mouse_state_read = false;
}

std::string line(int row)
{
    if (row < 1 || row > screen.rows) {
        return {};
    }
    std::string text;
    for (int column = 1; column <= screen.columns; ++column) {
        text += static_cast<char>(cell(column, row));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> lines()
{
    std::vector<std::string> all;
    for (int row = 1; row <= screen.rows; ++row) {
        all.push_back(line(row));
    }
    while (!all.empty() && all.back().empty()) {
        all.pop_back();
    }
    return all;
}

int cursor_column()
{
    return screen.column;
}

int cursor_row()
{
    return screen.row;
}

const std::string& output()
{
    return screen.written;
}

const std::vector<Event>& events()
{
    return screen.recorded;
}

std::uint64_t now_ms()
{
    return screen.now;
}

void set_service_hook(void (*hook)(Service service))
{
    service_hook = hook;
}

std::optional<int> run(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProcessExit& exit) {
        return exit.code;
    }
    return std::nullopt;
}

}  // namespace virtual_console

namespace vc = virtual_console;

void console_start() {}

void console_write(std::string_view chars)
{
    for (const char code : chars) {
        console_write_char(static_cast<unsigned char>(code));
    }
}

void console_write_char(unsigned char code)
{
    vc::cell(vc::screen.column, vc::screen.row) = code;
    vc::screen.written += static_cast<char>(code);
    if (vc::screen.column == vc::screen.columns) {
        vc::next_row();
    } else {
        ++vc::screen.column;
    }
    vc::notify(vc::Service::output);
}

void console_line_end()
{
    vc::screen.written += '\n';
    vc::next_row();
    vc::notify(vc::Service::output);
}

void console_flush() {}

int console_read_key()
{
    vc::notify(vc::Service::key);
    if (!vc::block_for_key()) {
        return console_end_of_input;
    }
    const int code = vc::screen.waiting.front();
    vc::screen.waiting.pop_front();
    return code;
}

bool console_key_waiting()
{
    vc::notify(vc::Service::key);
    vc::deliver_due_bursts();
    return !vc::screen.waiting.empty();
}

bool console_wait_for_key()
{
    vc::notify(vc::Service::key);
    return vc::block_for_key();
}

bool console_input_is_keyboard()
{
    return vc::screen.keyboard;
}

int console_cursor_column()
{
    return vc::screen.column;
}

int console_cursor_row()
{
    return vc::screen.row;
}

void console_move_cursor(int column, int row)
{
    if (column >= 1 && column <= vc::screen.columns && row >= 1 && row <= vc::screen.rows) {
        vc::screen.column = column;
        vc::screen.row = row;
    }
}

void console_clear_to_end_of_row()
{
    for (int column = vc::screen.column; column <= vc::screen.columns; ++column) {
        vc::cell(column, vc::screen.row) = ' ';
    }
}

void console_tone(int hertz)
{
    vc::record(vc::Event::tone, hertz);
}

void console_speaker_off()
{
    vc::record(vc::Event::speaker_off, 0);
}

void console_wait(int milliseconds)
{
    vc::record(vc::Event::wait, milliseconds);
    if (milliseconds > 0) {
        vc::screen.now += static_cast<std::uint64_t>(milliseconds);
    }
    vc::deliver_due_bursts();
}

std::uint32_t console_clock()
{
    return vc::screen.clock_seconds;
}

void console_exit(std::int16_t exit_code)
{
    vc::end_process(exit_code);
}

std::int16_t mouse_reset()
{
    const std::int16_t status = vc::screen.mouse_present ? -1 : 0;
    vc::record(vc::Event::mouse_reset, status);
    return status;
}

void mouse_hide_pointer()
{
    vc::record(vc::Event::mouse_hide, 0);
}

std::uint16_t mouse_button_state()
{
    std::uint16_t state = 0;
    if (vc::screen.mouse_present) {
        // Asked again with no wait between, the driver answers the next
        // state, so a polling caller walks the script as a waiting one does.
        if (vc::screen.mouse_state_read && vc::screen.mouse_index + 1 < vc::screen.mouse_states.size()) {
            ++vc::screen.mouse_index;
        }
        vc::screen.mouse_state_read = true;
        state = vc::screen.mouse_states[vc::screen.mouse_index];
    }
    vc::record(vc::Event::mouse_state, state);
    return state;
}

void mouse_wait_for_event()
{
    if (vc::screen.mouse_state_read && vc::screen.mouse_index + 1 < vc::screen.mouse_states.size()) {
        ++vc::screen.mouse_index;
    }
    vc::screen.mouse_state_read = false;
}
