// A session typed as the page's widget sends it, chunk by chunk, through the
// web key translation into the program on the virtual screen.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/virtual_console.h"
#include "platform/web/web_keys.h"
#include "tests/support/program_texts.h"
#include "tests/support/scenario.h"

namespace vc = virtual_console;

namespace {

// Each chunk arrives on its own, when the program waits for a key, as the
// widget sends one per key press.
void press(std::initializer_list<std::string_view> chunks)
{
    for (const std::string_view chunk : chunks) {
        std::string codes;
        web_console::append_key_codes(chunk, codes);
        vc::type(codes);
    }
}

}  // namespace

using WebSession = ScenarioTest;

TEST_F(WebSession, WidgetKeysEditRecallCancelAndBreakAsOnThePc)
{
    press({"1", "2", "x", "\r"});            // rejected
    press({"\x1b[C", "\x1b[C", "3", "\r"});  // Right Right recalls 12
    press({"9", "\x7f", "\x1b[D", "\x1b"});  // erased, then cancelled
    press({"5", "\x03", "x"});               // Ctrl-C, then the notice's key
    EXPECT_EQ(run_program(), 1);
    const std::string pointer = std::string(39, ' ') + "[Invalid character]\xc4\xc4\xd9";
    EXPECT_EQ(vc::lines(), (std::vector<std::string>{
                               program_title,
                               "",
                               menu_prompt + "12x",
                               pointer,
                               "",
                               menu_prompt + "123",
                               "",
                               menu_row,
                               "",
                               menu_prompt + "5" + ctrl_c_echo,
                               "",
                               break_notice,
                           }));
}
