#include "platform/windows/key_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace windows_console;

namespace {

std::string codes_of(const KeyEvent& event)
{
    std::string codes;
    append_key_codes(event, codes);
    return codes;
}

KeyEvent key(std::uint16_t virtual_key, char16_t character = 0, std::uint32_t control = 0)
{
    KeyEvent event;
    event.virtual_key = virtual_key;
    event.character = character;
    event.control_state = control;
    return event;
}

std::string two(int first, int second)
{
    return {static_cast<char>(first), static_cast<char>(second)};
}

struct KeyCase {
    const char* name;
    KeyEvent event;
    std::string codes;
};

}  // namespace

TEST(KeyTranslation, GivesThePcCodesOfEachKind)
{
    constexpr std::uint32_t enhanced = 0x0100;
    const std::vector<KeyCase> cases = {
        {"letter", key('A', u'a'), "a"},
        {"digit", key('7', u'7'), "7"},
        {"enter", key(0x0D, u'\r'), "\r"},
        {"backspace", key(0x08, u'\b'), "\b"},
        {"esc", key(0x1B, u'\x1b'), "\x1b"},
        {"tab", key(0x09, u'\t'), "\t"},
        {"ctrl-enter", key(0x0D, u'\n', left_ctrl_pressed), "\n"},
        {"ctrl-c", key(vk::key_c, u'\x03', left_ctrl_pressed), "\x03"},
        {"ctrl-c with no character", key(vk::key_c, 0, right_ctrl_pressed), "\x03"},
        {"ctrl-backspace is DEL", key(0x08, u'\x7f', left_ctrl_pressed), "\x7f"},
        {"left arrow", key(vk::left), two(0, 75)},
        {"right arrow", key(vk::right), two(0, 77)},
        // The console's own prefix and character for the arrows do not count.
        {"left arrow with a 224 prefix", key(vk::left, u'\xe0', enhanced), two(0, 75)},
        {"right arrow with a shift", key(vk::right, 0, 0x0010), two(0, 77)},
        // With Ctrl or Alt they are keys of their own, not arrows.
        {"ctrl-left", key(vk::left, 0, left_ctrl_pressed | enhanced), two(0, 115)},
        {"ctrl-right", key(vk::right, 0, right_ctrl_pressed | enhanced), two(0, 116)},
        {"alt-right", key(vk::right, 0, left_alt_pressed | enhanced), two(0, 157)},
        {"alt with a letter", key('X', u'x', left_alt_pressed), ""},
        {"up arrow", key(vk::up), two(0, 72)},
        {"down arrow", key(vk::down), two(0, 80)},
        {"home", key(vk::home), two(0, 71)},
        {"end", key(vk::end), two(0, 79)},
        {"delete, even with a DEL character", key(vk::del, u'\x7f'), two(0, 83)},
        {"insert", key(vk::insert), two(0, 82)},
        {"page up", key(vk::prior), two(0, 73)},
        {"f1", key(vk::f1), two(0, 59)},
        {"f10", key(vk::f10), two(0, 68)},
        {"f12", key(vk::f12), two(0, 134)},
        {"code page 437 letter", key(0xDE, u'\u00e4'), "\x84"},
        {"character outside code page 437", key('E', u'\u20ac', right_alt_pressed | left_ctrl_pressed), ""},
        {"lone shift", key(vk::shift), ""},
        {"lone ctrl", key(vk::control, 0, left_ctrl_pressed), ""},
        {"a key with neither character nor PC code", key(0xA6), ""},
    };
    for (const KeyCase& each : cases) {
        EXPECT_EQ(codes_of(each.event), each.codes) << each.name;
    }
}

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

    KeyEvent arrow_release = key(vk::left);
    arrow_release.key_down = false;
    EXPECT_EQ(codes_of(arrow_release), "");
}

TEST(KeyTranslation, AltWithKeypadDigitsComposesOneCharacter)
{
    // Alt held while 1, 2, 9 are typed on the keypad: the digits type
    // nothing, also as the navigation keys Num Lock off makes of them...
    constexpr std::uint32_t enhanced = 0x0100;
    EXPECT_EQ(codes_of(key(0x61, 0, left_alt_pressed)), "");
    EXPECT_EQ(codes_of(key(vk::left, 0, left_alt_pressed)), "");
    EXPECT_EQ(codes_of(key(vk::prior, 0, left_alt_pressed)), "");
    // ...while the arrow cluster and the function keys stay what they are.
    EXPECT_EQ(codes_of(key(vk::left, 0, left_alt_pressed | enhanced)), two(0, 155));
    EXPECT_EQ(codes_of(key(vk::f1, 0, left_alt_pressed)), two(0, 59));

    // The character comes with the release of Alt.
    KeyEvent alt_release = key(vk::menu, u'\u00fc');
    alt_release.key_down = false;
    EXPECT_EQ(codes_of(alt_release), "\x81");
}

TEST(KeyTranslation, RepeatCountRepeatsTheWholeKeyWithinBounds)
{
    KeyEvent held = key(vk::right);
    held.repeat_count = 3;
    EXPECT_EQ(codes_of(held), two(0, 77) + two(0, 77) + two(0, 77));

    KeyEvent none = key('X', u'x');
    none.repeat_count = 0;
    EXPECT_EQ(codes_of(none), "x");

    KeyEvent flood = key('X', u'x');
    flood.repeat_count = 60000;
    EXPECT_EQ(codes_of(flood), std::string(max_repeat, 'x'));
}

TEST(KeyTranslation, AppendsAfterCodesAlreadyWaiting)
{
    std::string codes = "1";
    append_key_codes(key(vk::left), codes);
    append_key_codes(key('2', u'2'), codes);
    EXPECT_EQ(codes, std::string("1") + two(0, 75) + "2");
}
