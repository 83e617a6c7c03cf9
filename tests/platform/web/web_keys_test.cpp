/*
 * Checks the translation of terminal input, as a browser widget sends it, into PC key codes. A
 * table pairs the chunks with the expected codes, and a helper passes the chunks one by one to
 * append_key_codes, gathering the results in one string. Chunk boundaries matter: an escape byte
 * alone in its chunk is the Esc key, while the same byte followed by more of a sequence can start
 * an arrow or function key.
 */
#include "platform/web/web_keys.h"

#include "platform/key_decoding/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/keys.h"

using namespace web_console;

namespace {

// The codes of the chunks, each chunk as the widget sends it on its own.
std::string codes_of(const std::vector<std::string>& chunks)
{
    std::string codes;
    for (const std::string& chunk : chunks) {
        // The call appends, so the codes of earlier chunks stay in front. With "\x1b" and then "5"
        // the result is the Esc code followed by 5.
        append_key_codes(chunk, codes);
    }
    return codes;
}

// The expected codes are a std::string because an extended key starts with a zero byte: left is 0
// and then 75, and the comparison must reach past the 0.
struct ChunkCase {
    const char* name;
    std::vector<std::string> chunks;
    std::string codes;
};

}  // namespace

TEST(WebKeys, WidgetDataGivesThePcCodes)
{
    // Characters arrive as UTF-8 and leave as one code page 437 byte, so c3 a9 becomes 82.
    // Characters without such a code and malformed bytes add nothing, but an unknown or cut-off
    // escape sequence still gives one extended key. Some literals are split in two because a digit
    // right after a hex escape would be read as part of it.
    const std::vector<ChunkCase> cases = {
        {"digit", {"7"}, "7"},
        {"enter", {"\r"}, keys::enter},
        {"backspace sends DEL", {"\x7f"}, keys::backspace},
        {"ctrl-h", {"\b"}, keys::backspace},
        {"ctrl-c is a key", {"\x03"}, keys::ctrl_c},
        {"lone esc", {"\x1b"}, keys::escape},
        {"esc then a digit in chunks of their own", {"\x1b", "5"}, keys::escape + "5"},
        {"left", {"\x1b[D"}, keys::left},
        {"right", {"\x1b[C"}, keys::right},
        {"left in application cursor mode", {"\x1bOD"}, keys::left},
        {"keypad minus and 1 in application keypad mode", {"\x1bOm\x1bOq"}, "-1"},
        {"right twice", {"\x1b[C", "\x1b[C"}, keys::right + keys::right},
        {"up is another key", {"\x1b[A"}, keys::up},
        {"delete", {"\x1b[3~"}, keys::del},
        {"f1", {"\x1bOP"}, keys::f1},
        {"ctrl-left is not left", {"\x1b[1;5D"}, keys::extended(scan_ctrl_left)},
        {"unknown sequence ignored whole", {"\x1b[99x"}, keys::extended(unknown_key_scan_code)},
        {"sequence cut off at the chunk's end", {"\x1b["}, keys::extended(unknown_key_scan_code)},
        {"paste of a line", {"12\r3"}, "12" + keys::enter + "3"},
        {"paste of digits and arrows", {"1\x1b[D2"}, "1" + keys::left + "2"},
        {"code page 437 letter", {"\xc3\xa9"}, "\x82"},
        {"box drawing corner", {"\xe2\x94\x98"}, "\xd9"},
        {"house sign is ignored, not code 127",
         {"1\xe2\x8c\x82"
          "2"},
         "12"},
        {"character outside code page 437", {"\xe2\x82\xac"}, ""},
        {"emoji outside code page 437", {"\xf0\x9f\x8e\xb2"}, ""},
        {"esc before a character beyond ascii", {"\x1b\xc3\xa9"}, keys::escape + "\x82"},
        {"cut-off sequence", {"\xc3"}, ""},
        {"overlong ascii", {"\xc0\x81\xe0\x80\x83"}, ""},
        {"stray continuation byte",
         {"\x80"
          "4"},
         "4"},
    };
    for (const ChunkCase& c : cases) {
        // The name is added to a failure message, since the codes are often unprintable.
        EXPECT_EQ(codes_of(c.chunks), c.codes) << c.name;
    }
}
