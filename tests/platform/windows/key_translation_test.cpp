/*
 * Checks how one Windows key event becomes the codes the program reads. The helper key() builds a
 * press, and codes_of() runs it through append_key_codes into an empty string. The result depends
 * on the key, its character, the modifier state, whether it is a press or a release, and the
 * repeat count, so the tests vary these in turn.
 */
#include "platform/windows/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/keys.h"

using namespace windows_console;

namespace {

// Starts from an empty string, so the result holds the codes of this event and nothing earlier.
std::string codes_of(const KeyEvent& event)
{
    std::string codes;
    append_key_codes(event, codes);
    return codes;
}

// Leaves key_down and repeat_count at the defaults of KeyEvent, which act as a single press. A
// character of 0 stands for a key that types none.
KeyEvent key(std::uint16_t virtual_key, char16_t character = 0, std::uint32_t control = 0)
{
    KeyEvent event;
    event.virtual_key = virtual_key;
    event.character = character;
    event.control_state = control;
    return event;
}

struct KeyCase {
    const char* name;
    KeyEvent event;
    std::string codes;
};

}  // namespace

TEST(KeyTranslation, GivesThePcCodesOfEachKind)
{
    // The flag by which Windows marks the separate arrow cluster, as opposed to the same keys on
    // the keypad.
    constexpr std::uint32_t enhanced = 0x0100;
    // Ctrl-C is found from the key and either Ctrl even when no character comes with it. For
    // Delete the key outranks the character, or the DEL that comes along would be read as
    // Ctrl-Backspace. The house sign must give nothing for a like reason: its code is 127, which
    // here means Ctrl-Backspace.
    const std::vector<KeyCase> cases = {
        {"letter", key('A', u'a'), "a"},
        {"digit", key('7', u'7'), "7"},
        {"enter", key(0x0D, u'\r'), keys::enter},
        {"backspace", key(0x08, u'\b'), keys::backspace},
        {"esc", key(0x1B, u'\x1b'), keys::escape},
        {"tab", key(0x09, u'\t'), "\t"},
        {"ctrl-enter", key(0x0D, u'\n', left_ctrl_pressed), "\n"},
        {"ctrl-c", key(vk::key_c, u'\x03', left_ctrl_pressed), keys::ctrl_c},
        {"ctrl-c with no character", key(vk::key_c, 0, right_ctrl_pressed), keys::ctrl_c},
        {"ctrl-backspace is DEL", key(0x08, u'\x7f', left_ctrl_pressed), "\x7f"},
        {"left arrow", key(vk::left), keys::extended(scan_left)},
        {"right arrow", key(vk::right), keys::extended(scan_right)},
        // The console's own prefix and character for the arrows do not count.
        {"left arrow with a 224 prefix", key(vk::left, u'\xe0', enhanced), keys::extended(scan_left)},
        {"right arrow with a shift", key(vk::right, 0, 0x0010), keys::extended(scan_right)},
        // With Ctrl or Alt they are keys of their own, not arrows.
        {"ctrl-left", key(vk::left, 0, left_ctrl_pressed | enhanced), keys::extended(scan_ctrl_left)},
        {"ctrl-right", key(vk::right, 0, right_ctrl_pressed | enhanced), keys::extended(scan_ctrl_right)},
        {"alt-right", key(vk::right, 0, left_alt_pressed | enhanced), keys::extended(scan_alt_right)},
        {"alt with a letter", key('X', u'x', left_alt_pressed), ""},
        {"up arrow", key(vk::up), keys::extended(scan_up)},
        {"down arrow", key(vk::down), keys::extended(scan_down)},
        {"home", key(vk::home), keys::extended(scan_home)},
        {"end", key(vk::end), keys::extended(scan_end)},
        {"delete, even with a DEL character", key(vk::del, u'\x7f'), keys::extended(scan_delete)},
        {"insert", key(vk::insert), keys::extended(scan_insert)},
        {"page up", key(vk::prior), keys::extended(scan_page_up)},
        {"f1", key(vk::f1), keys::extended(scan_f1)},
        {"f10", key(vk::f10), keys::extended(scan_f10)},
        {"f12", key(vk::f12), keys::extended(scan_f12)},
        {"code page 437 letter", key(0xDE, u'\u00e4'), "\x84"},
        {"character outside code page 437", key('E', u'\u20ac', right_alt_pressed | left_ctrl_pressed), ""},
        {"the house sign, code 127 on the screen", key(0, u'\u2302'), ""},
        {"lone shift", key(vk::shift), ""},
        {"lone ctrl", key(vk::control, 0, left_ctrl_pressed), ""},
        {"a key with neither character nor PC code", key(0xA6), ""},
    };
    for (const KeyCase& each : cases) {
        EXPECT_EQ(codes_of(each.event), each.codes) << each.name;
    }
}

// Alt with a letter gives nothing, so this pair of modifiers has to be told apart from plain Alt,
// or characters typed with AltGr would be lost.
TEST(KeyTranslation, AltGrCharacterIsTyped)
{
    // AltGr reports itself as right Alt together with left Ctrl.
    EXPECT_EQ(codes_of(key('Q', u'@', right_alt_pressed | left_ctrl_pressed)), "@");
}

TEST(KeyTranslation, ReleasesGiveNothing)
{
    KeyEvent release = key('A', u'a');
    release.key_down = false;
    EXPECT_EQ(codes_of(release), "");

    // An arrow gets its code from the key and not from a character, so its release needs a check
    // of its own.
    KeyEvent arrow_release = key(vk::left);
    arrow_release.key_down = false;
    EXPECT_EQ(codes_of(arrow_release), "");
}

TEST(KeyTranslation, AltWithKeypadDigitsComposesOneCharacter)
{
    // Alt held while 1, 2, 9 are typed on the keypad: the digits type
    // nothing, also as the navigation keys Num Lock off makes of them...
    constexpr std::uint32_t enhanced = 0x0100;
    // The enhanced flag decides: Left with Alt but without the flag is a keypad digit and gives
    // nothing, while with the flag it gives the Alt-Left code.
    EXPECT_EQ(codes_of(key(0x61, 0, left_alt_pressed)), "");
    EXPECT_EQ(codes_of(key(vk::left, 0, left_alt_pressed)), "");
    EXPECT_EQ(codes_of(key(vk::prior, 0, left_alt_pressed)), "");
    // ...while the arrow cluster and the function keys stay what they are.
    EXPECT_EQ(codes_of(key(vk::left, 0, left_alt_pressed | enhanced)), keys::extended(scan_alt_left));
    // F1 comes without the enhanced flag and must still get through; Alt leaves its code
    // unchanged.
    EXPECT_EQ(codes_of(key(vk::f1, 0, left_alt_pressed)), keys::extended(scan_f1));

    // The character comes with the release of Alt.
    KeyEvent alt_release = key(vk::menu, u'\u00fc');
    // An exception to the rule that releases give nothing: the release of Alt carries the composed
    // character, here U+00FC, which is 0x81 in code page 437.
    alt_release.key_down = false;
    EXPECT_EQ(codes_of(alt_release), "\x81");
}

TEST(KeyTranslation, RepeatCountRepeatsTheWholeKeyWithinBounds)
{
    KeyEvent held = key(vk::right);
    // The repeat covers the complete extended code, three times over, not just its last byte.
    held.repeat_count = 3;
    EXPECT_EQ(codes_of(held), keys::extended(scan_right) + keys::extended(scan_right) + keys::extended(scan_right));

    KeyEvent none = key('X', u'x');
    // A count of 0 still types the key once.
    none.repeat_count = 0;
    EXPECT_EQ(codes_of(none), "x");

    KeyEvent flood = key('X', u'x');
    // The count is cut to max_repeat, so one event cannot flood the queue with 60000 codes.
    flood.repeat_count = 60000;
    EXPECT_EQ(codes_of(flood), std::string(max_repeat, 'x'));
}

TEST(KeyTranslation, AppendsAfterCodesAlreadyWaiting)
{
    // Codes already in the string stay in front; the translation appends and does not replace.
    std::string codes = "1";
    append_key_codes(key(vk::left), codes);
    append_key_codes(key('2', u'2'), codes);
    EXPECT_EQ(codes, "1" + keys::left + "2");
}
