#include "platform/key_decoding/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Feeds every byte, then says that no further byte came in time.
std::vector<int> decode(KeySource source, const std::string& bytes, int erase_byte = 127)
{
    KeyDecoder decoder = key_decoder_make(source, erase_byte);
    std::vector<int> keys;
    auto take = [&keys](const KeyCodes& codes) { keys.insert(keys.end(), codes.codes, codes.codes + codes.count); };
    for (char c : bytes) {
        take(key_decoder_feed(decoder, static_cast<unsigned char>(c)));
    }
    take(key_decoder_finish(decoder));
    return keys;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

class KeyboardDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyboardDecodeTest, BytesGiveKeyCodes)
{
    EXPECT_EQ(decode(KeySource::keyboard, GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardDecodeTest,
    ::testing::Values(
        DecodeCase{"LeftCsi", "\x1b[D", {0, 75}}, DecodeCase{"LeftSs3", "\x1bOD", {0, 75}},
        DecodeCase{"RightCsi", "\x1b[C", {0, 77}}, DecodeCase{"RightSs3", "\x1bOC", {0, 77}},
        DecodeCase{"ShiftLeftStaysLeft", "\x1b[1;2D", {0, 75}}, DecodeCase{"CtrlLeftIsNotLeft", "\x1b[1;5D", {0, 115}},
        DecodeCase{"CtrlRightIsNotRight", "\x1b[1;5C", {0, 116}}, DecodeCase{"AltLeftIsNotLeft", "\x1b[1;3D", {0, 155}},
        DecodeCase{"Ss3CtrlLeft", "\x1bO5D", {0, 115}}, DecodeCase{"Up", "\x1b[A", {0, 72}},
        DecodeCase{"DownSs3", "\x1bOB", {0, 80}}, DecodeCase{"CtrlUp", "\x1b[1;5A", {0, 72}},
        DecodeCase{"Home", "\x1b[H", {0, 71}}, DecodeCase{"HomeTilde", "\x1b[1~", {0, 71}},
        DecodeCase{"HomeRxvt", "\x1b[7~", {0, 71}}, DecodeCase{"End", "\x1bOF", {0, 79}},
        DecodeCase{"EndTilde", "\x1b[4~", {0, 79}}, DecodeCase{"Insert", "\x1b[2~", {0, 82}},
        DecodeCase{"Delete", "\x1b[3~", {0, 83}}, DecodeCase{"CtrlDelete", "\x1b[3;5~", {0, 83}},
        DecodeCase{"PageUp", "\x1b[5~", {0, 73}}, DecodeCase{"PageDown", "\x1b[6~", {0, 81}},
        DecodeCase{"F1", "\x1bOP", {0, 59}}, DecodeCase{"F4", "\x1bOS", {0, 62}},
        DecodeCase{"ShiftF3", "\x1b[1;2R", {0, 61}}, DecodeCase{"F1LinuxConsole", "\x1b[[A", {0, 59}},
        DecodeCase{"F5", "\x1b[15~", {0, 63}}, DecodeCase{"F6", "\x1b[17~", {0, 64}},
        DecodeCase{"F10", "\x1b[21~", {0, 68}}, DecodeCase{"F11", "\x1b[23~", {0, 133}},
        DecodeCase{"F12", "\x1b[24~", {0, 134}}, DecodeCase{"BackTab", "\x1b[Z", {0, 15}},
        DecodeCase{"UnknownTilde", "\x1b[99~", {0, 255}}, DecodeCase{"PrivateReply", "\x1b[?1;2c", {0, 255}},
        DecodeCase{"Intermediate", "\x1b[1 q", {0, 255}},
        DecodeCase{"OverlongParameters", "\x1b[" + std::string(40, '1') + "D", {0, 255}},
        DecodeCase{"KeypadEnter", "\x1bOM", {13}}, DecodeCase{"LoneEsc", "\x1b", {27}},
        DecodeCase{"TwoEscs", "\x1b\x1b", {27, 27}}, DecodeCase{"EscThenLetter", "\x1bx", {27, 'x'}},
        DecodeCase{"EscThenLeft", "\x1b\x1b[D", {27, 0, 75}}, DecodeCase{"CutOffCsi", "\x1b[", {0, 255}},
        DecodeCase{"CutOffParameters", "\x1b[1;5", {0, 255}}, DecodeCase{"CutOffSs3", "\x1bO", {0, 255}},
        DecodeCase{"ControlInsideSequence", "\x1b[1\r", {0, 255, 13}},
        DecodeCase{"EscInsideSequence", "\x1b[1\x1b[C", {0, 255, 0, 77}}, DecodeCase{"Enter", "\r", {13}},
        DecodeCase{"CtrlJ", "\n", {10}}, DecodeCase{"EraseKey", "\x7f", {8}}, DecodeCase{"CtrlH", "\b", {8}},
        DecodeCase{"CtrlC", "\x03", {3}}, DecodeCase{"CtrlZ", "\x1a", {26}}, DecodeCase{"Tab", "\t", {9}},
        // A NUL alone would make the next key read as a scan code.
        DecodeCase{"CtrlAt", std::string(1, '\0'), {0, 3}},
        DecodeCase{"CtrlAtThenK", std::string("\0K", 2), {0, 3, 'K'}},
        DecodeCase{"HighBytes", "\xc3\xa9\xff", {0xc3, 0xa9, 0xff}}, DecodeCase{"Text", "a1 ~", {'a', '1', ' ', '~'}}),
    [](const auto& p) { return std::string(p.param.name); });

class ScriptDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ScriptDecodeTest, BytesGiveKeyCodes)
{
    EXPECT_EQ(decode(KeySource::script, GetParam().bytes), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScriptDecodeTest,
    ::testing::Values(DecodeCase{"Lf", "1\n", {'1', 13}}, DecodeCase{"Cr", "1\r", {'1', 13}},
                      DecodeCase{"CrLf", "1\r\n2", {'1', 13, '2'}}, DecodeCase{"LfCr", "\n\r", {13, 13}},
                      DecodeCase{"CrCrLf", "\r\r\n", {13, 13}}, DecodeCase{"CrLfLf", "\r\n\n", {13, 13}},
                      DecodeCase{"Del", "\x7f", {127}}, DecodeCase{"Backspace", "\b", {8}},
                      DecodeCase{"Left", "\x1b[D", {0, 75}}, DecodeCase{"RightSs3", "\x1bOC", {0, 77}},
                      DecodeCase{"EscAtEnd", "\x1b", {27}}, DecodeCase{"EscThenDigit", "\x1b\x35", {27, '5'}},
                      DecodeCase{"EscThenNewline", "\x1b\n", {27, 13}},
                      DecodeCase{"Nul", std::string(1, '\0'), {0, 3}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(KeyDecoderTest, EraseKeyOfTheTerminalIsBackspaceAndDelOtherwiseStays)
{
    EXPECT_EQ(decode(KeySource::keyboard, "\b\x7f", 8), (std::vector<int>{8, 127}));
    EXPECT_EQ(decode(KeySource::keyboard, "\b\x7f", -1), (std::vector<int>{8, 127}));
}

// No sequence but the two arrows may ever look like Left or Right to the
// line editor, and none may leave a byte to be typed.
TEST(KeyDecoderTest, OnlyTheArrowsGiveTheirScanCodes)
{
    const char* finals = "ABEFGHPQRSZ~abcdz@";
    for (const char* final = finals; *final != '\0'; ++final) {
        for (std::string body : {"", "1", "1;5", "2;3", "15", "3;2"}) {
            for (std::string introducer : {"\x1b[", "\x1bO"}) {
                std::string bytes = introducer + body + *final;
                std::vector<int> keys = decode(KeySource::keyboard, bytes);
                ASSERT_EQ(keys.size(), 2u) << bytes;
                EXPECT_EQ(keys[0], 0) << bytes;
                EXPECT_NE(keys[1], 75) << bytes;
                EXPECT_NE(keys[1], 77) << bytes;
            }
        }
    }
}

TEST(KeyDecoderTest, EscIsHeldUntilTheNextByteOrTheTimeout)
{
    KeyDecoder decoder = key_decoder_make(KeySource::keyboard, 127);
    KeyCodes codes = key_decoder_feed(decoder, 27);
    EXPECT_EQ(codes.count, 0);
    EXPECT_TRUE(key_decoder_holding(decoder));

    // The next byte shows the Esc was alone: it belongs to the earlier byte.
    codes = key_decoder_feed(decoder, 'x');
    ASSERT_EQ(codes.count, 2);
    EXPECT_EQ(codes.codes[0], 27);
    EXPECT_EQ(codes.codes[1], 'x');
    EXPECT_EQ(codes.earlier, 1);
    EXPECT_FALSE(key_decoder_holding(decoder));

    // After the timeout the rest of a late sequence is typed as it comes.
    key_decoder_feed(decoder, 27);
    codes = key_decoder_finish(decoder);
    ASSERT_EQ(codes.count, 1);
    EXPECT_EQ(codes.codes[0], 27);
    EXPECT_EQ(key_decoder_feed(decoder, '[').codes[0], '[');
    EXPECT_EQ(key_decoder_feed(decoder, 'D').codes[0], 'D');

    // With nothing held the timeout gives nothing.
    EXPECT_EQ(key_decoder_finish(decoder).count, 0);
}

TEST(KeyDecoderTest, ScriptCarriageReturnWaitsOnlyForItsLineFeed)
{
    KeyDecoder decoder = key_decoder_make(KeySource::script, -1);
    KeyCodes codes = key_decoder_feed(decoder, '\r');
    ASSERT_EQ(codes.count, 1);
    EXPECT_EQ(codes.codes[0], 13);
    EXPECT_TRUE(key_decoder_after_carriage_return(decoder));
    EXPECT_FALSE(key_decoder_holding(decoder));
    EXPECT_EQ(key_decoder_feed(decoder, '\n').count, 0);
    EXPECT_FALSE(key_decoder_after_carriage_return(decoder));
    EXPECT_EQ(key_decoder_feed(decoder, '\n').codes[0], 13);
}

}  // namespace
