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

// The fake PC behind the console services, not its screen alone: the text
// screen and cursor, the keys on their way, the clocks, the mouse driver,
// and the record of what was written and heard.
struct VirtualPc {
    int columns = default_screen_columns;
    int rows = default_screen_rows;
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

// A PC just switched on: a blank screen of the size, nothing else yet.
VirtualPc fresh_pc(int columns, int rows)
{
    VirtualPc fresh;
    fresh.columns = std::max(columns, 1);
    fresh.rows = std::max(rows, 1);
    fresh.cells.assign(static_cast<std::size_t>(fresh.columns) * static_cast<std::size_t>(fresh.rows),
                       static_cast<unsigned char>(' '));
    return fresh;
}

VirtualPc pc = fresh_pc(default_screen_columns, default_screen_rows);
void (*service_hook)(Service) = nullptr;

unsigned char& cell(int column, int row)
{
    const auto index =
        static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(pc.columns) + static_cast<std::size_t>(column - 1);
    return pc.cells[index];
}

void scroll_up()
{
    const auto width = static_cast<std::size_t>(pc.columns);
    std::copy(pc.cells.begin() + static_cast<std::ptrdiff_t>(width), pc.cells.end(), pc.cells.begin());
    std::fill(pc.cells.end() - static_cast<std::ptrdiff_t>(width), pc.cells.end(), static_cast<unsigned char>(' '));
}

void next_row()
{
    pc.column = 1;
    if (pc.row == pc.rows) {
        scroll_up();
    } else {
        ++pc.row;
    }
}

// A code that fills the cell at the cursor; from the last column the cursor
// goes on to the next row at once.
void put_glyph(unsigned char code)
{
    cell(pc.column, pc.row) = code;
    if (pc.column == pc.columns) {
        next_row();
    } else {
        ++pc.column;
    }
}

// The blanks a tab writes: up to the next tab stop, no further than the
// row's end.
int blanks_to_tab_stop()
{
    const int stop = std::min(((pc.column - 1) / console_tab_width + 1) * console_tab_width + 1, pc.columns + 1);
    return stop - pc.column;
}

void record(Event::Kind kind, int value)
{
    pc.recorded.push_back(Event{kind, value, pc.now});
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
    auto due = pc.timed.begin();
    while (due != pc.timed.end() && due->at_ms <= pc.now) {
        append(pc.waiting, due->codes);
        ++due;
    }
    pc.timed.erase(pc.timed.begin(), due);
}

// What a blocking key wait does: delivers what is due; with nothing
// waiting, the next burst arrives, or else the clock runs on to the next
// timed one. False when no key can come again.
bool block_for_key()
{
    deliver_due_bursts();
    while (pc.waiting.empty()) {
        if (!pc.bursts.empty()) {
            append(pc.waiting, pc.bursts.front());
            pc.bursts.pop_front();
        } else if (!pc.timed.empty()) {
            pc.now = std::max(pc.now, pc.timed.front().at_ms);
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

}  // namespace

void reset(int columns, int rows)
{
    pc = fresh_pc(columns, rows);
}

void type_ahead(std::string_view codes)
{
    append(pc.waiting, codes);
}

void type(std::string_view codes)
{
    pc.bursts.emplace_back(codes);
}

void type_at(std::uint64_t at_ms, std::string_view codes)
{
    const auto after = std::upper_bound(pc.timed.begin(), pc.timed.end(), at_ms,
                                        [](std::uint64_t at, const TimedBurst& burst) { return at < burst.at_ms; });
    pc.timed.insert(after, TimedBurst{at_ms, std::string(codes)});
}

std::size_t keys_left()
{
    std::size_t count = pc.waiting.size();
    for (const std::string& burst : pc.bursts) {
        count += burst.size();
    }
    for (const TimedBurst& burst : pc.timed) {
        count += burst.codes.size();
    }
    return count;
}

void set_input_is_keyboard(bool keyboard)
{
    pc.keyboard = keyboard;
}

void set_clock(std::uint32_t seconds)
{
    pc.clock_seconds = seconds;
}

void set_mouse(std::vector<std::uint16_t> button_states)
{
    pc.mouse_present = true;
    pc.mouse_states = std::move(button_states);
    if (pc.mouse_states.empty()) {
        pc.mouse_states.push_back(0);
    }
    pc.mouse_index = 0;
    pc.mouse_state_read = false;
}

std::string line(int row)
{
    if (row < 1 || row > pc.rows) {
        return {};
    }
    std::string text;
    for (int column = 1; column <= pc.columns; ++column) {
        text += static_cast<char>(cell(column, row));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> lines()
{
    std::vector<std::string> all;
    for (int row = 1; row <= pc.rows; ++row) {
        all.push_back(line(row));
    }
    while (!all.empty() && all.back().empty()) {
        all.pop_back();
    }
    return all;
}

int cursor_column()
{
    return pc.column;
}

int cursor_row()
{
    return pc.row;
}

const std::string& output()
{
    return pc.written;
}

const std::vector<Event>& events()
{
    return pc.recorded;
}

std::uint64_t now_ms()
{
    return pc.now;
}

void set_service_hook(void (*hook)(Service service))
{
    service_hook = hook;
}

void stop(int exit_code)
{
    throw ProcessExit{exit_code};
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
    vc::pc.written += static_cast<char>(code);
    switch (code) {
    case '\a': vc::record(vc::Event::bell, 0); break;
    case '\b':
        if (vc::pc.column > 1) {
            --vc::pc.column;
        }
        break;
    case '\t':
        for (int blanks = vc::blanks_to_tab_stop(); blanks > 0; --blanks) {
            vc::put_glyph(' ');
        }
        break;
    case '\n': vc::next_row(); break;
    case '\r': vc::pc.column = 1; break;
    default: vc::put_glyph(code); break;
    }
    vc::notify(vc::Service::output);
}

void console_line_end()
{
    vc::pc.written += '\n';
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
    const int code = vc::pc.waiting.front();
    vc::pc.waiting.pop_front();
    return code;
}

bool console_key_waiting()
{
    vc::notify(vc::Service::key);
    vc::deliver_due_bursts();
    return !vc::pc.waiting.empty();
}

bool console_wait_for_key()
{
    vc::notify(vc::Service::key);
    return vc::block_for_key();
}

bool console_input_is_keyboard()
{
    return vc::pc.keyboard;
}

int console_cursor_column()
{
    return vc::pc.column;
}

int console_cursor_row()
{
    return vc::pc.row;
}

void console_move_cursor(int column, int row)
{
    if (column >= 1 && column <= vc::pc.columns && row >= 1 && row <= vc::pc.rows) {
        vc::pc.column = column;
        vc::pc.row = row;
    }
}

void console_clear_to_end_of_row()
{
    for (int column = vc::pc.column; column <= vc::pc.columns; ++column) {
        vc::cell(column, vc::pc.row) = ' ';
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
        vc::pc.now += static_cast<std::uint64_t>(milliseconds);
    }
    vc::deliver_due_bursts();
}

std::uint32_t console_clock()
{
    return vc::pc.clock_seconds;
}

void console_exit(std::int16_t exit_code)
{
    // The run ends in column 1, as on every console.
    if (vc::pc.column != 1) {
        console_line_end();
    }
    vc::stop(exit_code);
}

std::int16_t mouse_reset()
{
    const std::int16_t status = vc::pc.mouse_present ? -1 : 0;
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
    if (vc::pc.mouse_present) {
        // Asked again with no wait between, the driver answers the next
        // state, so a polling caller walks the script as a waiting one does.
        if (vc::pc.mouse_state_read && vc::pc.mouse_index + 1 < vc::pc.mouse_states.size()) {
            ++vc::pc.mouse_index;
        }
        vc::pc.mouse_state_read = true;
        state = vc::pc.mouse_states[vc::pc.mouse_index];
    }
    vc::record(vc::Event::mouse_state, state);
    return state;
}

void mouse_wait_for_event()
{
    if (vc::pc.mouse_state_read && vc::pc.mouse_index + 1 < vc::pc.mouse_states.size()) {
        ++vc::pc.mouse_index;
    }
    vc::pc.mouse_state_read = false;
}
