// Whole runs of the program on the virtual screen, fed with arbitrary keys.
// Every run must end the process with 0 or 1, and within a bound that
// grows with the keys: the key services and the screen output are counted.
//
// Input: a screen width, a screen height, a flags byte, two clock bytes,
// then the keys. Flags: bit 0 makes the input a piped script, bit 1 adds a
// mouse whose button is held for a while at the end, bits 2 to 7 are how
// many leading keys are type-ahead. The other keys arrive in bursts, one
// per line, as a person types them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc_keys.h"
#include "platform/virtual/virtual_console.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace {

// A key read, or a test for a waiting key, per key and a little more: each
// key is read once, and tested once more when it is discarded.
constexpr std::size_t service_calls_per_key = 4;
// The most one key can write: an error pointer across the screen, the
// message and a new prompt, or the three prompts of a calculator start.
constexpr std::size_t output_per_key = 1024;
// Keys the run may go on without: its start, its end and the notice.
constexpr std::size_t spare_keys = 8;

std::size_t service_calls = 0;
std::size_t call_bound = 0;
std::size_t output_bound = 0;

// Counts the key services and checks the output: a run that keeps going
// without keys is a hang.
void bound_run(virtual_console::Service service)
{
    if (service == virtual_console::Service::key) {
        if (++service_calls > call_bound) {
            std::abort();
        }
    } else if (virtual_console::output().size() > output_bound) {
        std::abort();
    }
}

int screen_size(std::uint8_t byte, int usual, int largest)
{
    // Mostly the usual screen, often any other from one cell up.
    return byte < 128 ? usual : 1 + (byte - 128) % largest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t header = 5;
    if (size < header) {
        return -1;
    }
    const std::string_view keys(reinterpret_cast<const char*>(data + header), size - header);

    reset_runtime(screen_size(data[0], 80, 100), screen_size(data[1], 25, 40));
    const std::uint8_t flags = data[2];
    virtual_console::set_input_is_keyboard((flags & 1) == 0);
    if (flags & 2) {
        virtual_console::set_mouse({1, 1, 0});
    }
    virtual_console::set_clock(static_cast<std::uint32_t>(data[3] << 8 | data[4]));

    const std::size_t ahead = std::min<std::size_t>(static_cast<std::size_t>(flags >> 2), keys.size());
    virtual_console::type_ahead(keys.substr(0, ahead));
    std::size_t start = ahead;
    while (start < keys.size()) {
        std::size_t end = keys.find(static_cast<char>(key_enter), start);
        end = end == std::string_view::npos ? keys.size() : end + 1;
        virtual_console::type(keys.substr(start, end - start));
        start = end;
    }

    service_calls = 0;
    call_bound = (keys.size() + spare_keys) * service_calls_per_key;
    output_bound = (keys.size() + spare_keys) * output_per_key;
    virtual_console::set_service_hook(bound_run);

    const std::optional<int> code = run_program();
    // The program never returns, and ends with no code but 0 or 1.
    if (!code || (*code != 0 && *code != 1)) {
        std::abort();
    }
    // 0 is the close from the menu, and nothing else.
    if (*code == 0 && virtual_console::output().find(quit_prompt) == std::string::npos) {
        std::abort();
    }
    return 0;
}
