/*
 * Feeds byte strings to the key decoder and compares the key codes that come out, for typed keys
 * and for script input. The tables go through decode, which makes a new decoder for each string
 * and ends with key_decoder_finish, so cases share no state and a sequence cut short still yields
 * its codes. One table runs with a late cursor report expected, which changes how 0x9b and a final
 * R are taken. Some of the tests after the tables feed single bytes instead, to see what is held
 * between them and when the decoder's flags change.
 */
#include "platform/key_decoding/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc_keys.h"

namespace {

// The single byte CSI of a terminal set to 8-bit controls.
const std::string csi_8bit = "\x9b";

// Feeds every byte, then says that no further byte came in time.
std::vector<int> decode(KeySource source, const std::string& bytes, int erase_byte = 127, bool late_report = false)
{
    KeyDecoder decoder = key_decoder_make(source, erase_byte);
    // The expectation must be set before the first byte, because the report may be the first thing
    // in the string.
    if (late_report) {
        key_decoder_expect_late_report(decoder);
    }
    std::vector<int> keys;
    // Only the first count entries of a result are codes. A byte that is held or dropped gives a
    // count of 0 and adds nothing here.
    auto take = [&keys](const KeyCodes& codes) { keys.insert(keys.end(), codes.codes, codes.codes + codes.count); };
    for (char c : bytes) {
        // The cast keeps high bytes in 128 to 255 where char is signed: 0xc3 goes in as 195, not
        // as -61.
        take(key_decoder_feed(decoder, static_cast<unsigned char>(c)));
    }
    // Gives up what is still held: "\x1b" alone yields nothing in the loop, and its key_escape
    // comes from this call.
    take(key_decoder_finish(decoder));
    return keys;
}

// One row of a table. The name becomes part of the test's name, so it must be unique in its table
// and hold only letters and digits. The bytes are a std::string because some cases contain a NUL,
// which must be built with an explicit length. An extended key takes two entries in keys:
// key_extended, then its scan code.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

class KeyboardDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Runs with the default erase byte 127, which is why "\x7f" is expected as key_backspace in this
// table.
TEST_P(KeyboardDecodeTest, BytesGiveKeyCodes)
{
    EXPECT_EQ(decode(KeySource::keyboard, GetParam().bytes), GetParam().keys);
}

// The second parameter carries the modifier: in "\x1b[1;5D" the 5 gives scan_ctrl_left and in
// "\x1b[1;3D" the 3 gives scan_alt_left, while the 2 of Shift leaves plain Left. Up and Delete
// keep their code under Ctrl. A sequence that is unknown, cut off or too long becomes one unknown
// key, so none of its bytes is typed. A control byte inside a sequence ends it and still counts:
// "\x1b[1\r" gives the unknown key, then Enter.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardDecodeTest,
    ::testing::Values(
        DecodeCase{"LeftCsi", "\x1b[D", {key_extended, scan_left}},
        DecodeCase{"LeftSs3", "\x1bOD", {key_extended, scan_left}},
        DecodeCase{"RightCsi", "\x1b[C", {key_extended, scan_right}},
        DecodeCase{"RightSs3", "\x1bOC", {key_extended, scan_right}},
        DecodeCase{"ShiftLeftStaysLeft", "\x1b[1;2D", {key_extended, scan_left}},
        DecodeCase{"CtrlLeftIsNotLeft", "\x1b[1;5D", {key_extended, scan_ctrl_left}},
        DecodeCase{"CtrlRightIsNotRight", "\x1b[1;5C", {key_extended, scan_ctrl_right}},
        DecodeCase{"AltLeftIsNotLeft", "\x1b[1;3D", {key_extended, scan_alt_left}},
        DecodeCase{"Ss3CtrlLeft", "\x1bO5D", {key_extended, scan_ctrl_left}},
        DecodeCase{"Up", "\x1b[A", {key_extended, scan_up}}, DecodeCase{"DownSs3", "\x1bOB", {key_extended, scan_down}},
        DecodeCase{"CtrlUp", "\x1b[1;5A", {key_extended, scan_up}},
        DecodeCase{"Home", "\x1b[H", {key_extended, scan_home}},
        DecodeCase{"HomeTilde", "\x1b[1~", {key_extended, scan_home}},
        DecodeCase{"HomeRxvt", "\x1b[7~", {key_extended, scan_home}},
        DecodeCase{"End", "\x1bOF", {key_extended, scan_end}},
        DecodeCase{"EndTilde", "\x1b[4~", {key_extended, scan_end}},
        DecodeCase{"Insert", "\x1b[2~", {key_extended, scan_insert}},
        DecodeCase{"Delete", "\x1b[3~", {key_extended, scan_delete}},
        DecodeCase{"CtrlDelete", "\x1b[3;5~", {key_extended, scan_delete}},
        DecodeCase{"PageUp", "\x1b[5~", {key_extended, scan_page_up}},
        DecodeCase{"PageDown", "\x1b[6~", {key_extended, scan_page_down}},
        DecodeCase{"F1", "\x1bOP", {key_extended, scan_f1}}, DecodeCase{"F4", "\x1bOS", {key_extended, scan_f1 + 3}},
        DecodeCase{"ShiftF3", "\x1b[1;2R", {key_extended, scan_f1 + 2}},
        DecodeCase{"F1LinuxConsole", "\x1b[[A", {key_extended, scan_f1}},
        DecodeCase{"F5", "\x1b[15~", {key_extended, scan_f1 + 4}},
        DecodeCase{"F6", "\x1b[17~", {key_extended, scan_f6}}, DecodeCase{"F10", "\x1b[21~", {key_extended, scan_f10}},
        DecodeCase{"F11", "\x1b[23~", {key_extended, scan_f11}},
        DecodeCase{"F12", "\x1b[24~", {key_extended, scan_f12}},
        DecodeCase{"BackTab", "\x1b[Z", {key_extended, scan_back_tab}},
        DecodeCase{"UnknownTilde", "\x1b[99~", {key_extended, unknown_key_scan_code}},
        DecodeCase{"PrivateReply", "\x1b[?1;2c", {key_extended, unknown_key_scan_code}},
        DecodeCase{"Intermediate", "\x1b[1 q", {key_extended, unknown_key_scan_code}},
        DecodeCase{"OverlongParameters", "\x1b[" + std::string(40, '1') + "D", {key_extended, unknown_key_scan_code}},
        DecodeCase{"KeypadEnter", "\x1bOM", {key_enter}}, DecodeCase{"KeypadMinus", "\x1bOm", {'-'}},
        DecodeCase{"KeypadPlus", "\x1bOk", {'+'}}, DecodeCase{"KeypadTimes", "\x1bOj", {'*'}},
        DecodeCase{"KeypadDivide", "\x1bOo", {'/'}}, DecodeCase{"KeypadPoint", "\x1bOn", {'.'}},
        DecodeCase{"KeypadComma", "\x1bOl", {','}}, DecodeCase{"KeypadEquals", "\x1bOX", {'='}},
        DecodeCase{"Keypad0", "\x1bOp", {'0'}}, DecodeCase{"Keypad1", "\x1bOq", {'1'}},
        DecodeCase{"Keypad2", "\x1bOr", {'2'}}, DecodeCase{"Keypad3", "\x1bOs", {'3'}},
        DecodeCase{"Keypad4", "\x1bOt", {'4'}}, DecodeCase{"Keypad5", "\x1bOu", {'5'}},
        DecodeCase{"Keypad6", "\x1bOv", {'6'}}, DecodeCase{"Keypad7", "\x1bOw", {'7'}},
        DecodeCase{"Keypad8", "\x1bOx", {'8'}}, DecodeCase{"Keypad9", "\x1bOy", {'9'}},
        DecodeCase{"KeypadWithModifierIsNoDigit", "\x1bO5q", {key_extended, unknown_key_scan_code}},
        // Without a cursor query left unanswered 0x9b is text like any byte.
        DecodeCase{"EightBitCsiIsText", csi_8bit + "2;1R", {0x9b, '2', ';', '1', 'R'}},
        DecodeCase{"LoneEsc", "\x1b", {key_escape}}, DecodeCase{"TwoEscs", "\x1b\x1b", {key_escape, key_escape}},
        DecodeCase{"EscThenLetter", "\x1bx", {key_escape, 'x'}},
        DecodeCase{"EscThenLeft", "\x1b\x1b[D", {key_escape, key_extended, scan_left}},
        DecodeCase{"CutOffCsi", "\x1b[", {key_extended, unknown_key_scan_code}},
        DecodeCase{"CutOffParameters", "\x1b[1;5", {key_extended, unknown_key_scan_code}},
        DecodeCase{"CutOffSs3", "\x1bO", {key_extended, unknown_key_scan_code}},
        DecodeCase{"ControlInsideSequence", "\x1b[1\r", {key_extended, unknown_key_scan_code, key_enter}},
        DecodeCase{
            "EscInsideSequence", "\x1b[1\x1b[C", {key_extended, unknown_key_scan_code, key_extended, scan_right}},
        DecodeCase{"Enter", "\r", {key_enter}}, DecodeCase{"CtrlJ", "\n", {10}},
        DecodeCase{"EraseKey", "\x7f", {key_backspace}}, DecodeCase{"CtrlH", "\b", {key_backspace}},
        DecodeCase{"CtrlC", "\x03", {key_ctrl_c}}, DecodeCase{"CtrlZ", "\x1a", {26}}, DecodeCase{"Tab", "\t", {9}},
        // A NUL alone would make the next key read as a scan code.
        DecodeCase{"CtrlAt", std::string(1, '\0'), {key_extended, scan_ctrl_at}},
        DecodeCase{"CtrlAtThenK", std::string("\0K", 2), {key_extended, scan_ctrl_at, 'K'}},
        DecodeCase{"HighBytes", "\xc3\xa9\xff", {0xc3, 0xa9, 0xff}}, DecodeCase{"Text", "a1 ~", {'a', '1', ' ', '~'}}),
    [](const auto& p) { return std::string(p.param.name); });

class ScriptDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// decode still passes 127 as the erase byte here, but a script's "\x7f" is expected to stay 127:
// the erase key matters only for a keyboard.
TEST_P(ScriptDecodeTest, BytesGiveKeyCodes)
{
    EXPECT_EQ(decode(KeySource::script, GetParam().bytes), GetParam().keys);
}

// Either line end is Enter, and an LF directly after a CR belongs to it: "\r\r\n" is two Enters,
// and so is "\r\n\n", whose last LF stands alone. In "\n\r" nothing is joined. The digit 5 after
// Esc is written "\x35" because a hex escape takes in all hex digits that follow it.
INSTANTIATE_TEST_SUITE_P(Keys, ScriptDecodeTest,
                         ::testing::Values(DecodeCase{"Lf", "1\n", {'1', key_enter}},
                                           DecodeCase{"Cr", "1\r", {'1', key_enter}},
                                           DecodeCase{"CrLf", "1\r\n2", {'1', key_enter, '2'}},
                                           DecodeCase{"LfCr", "\n\r", {key_enter, key_enter}},
                                           DecodeCase{"CrCrLf", "\r\r\n", {key_enter, key_enter}},
                                           DecodeCase{"CrLfLf", "\r\n\n", {key_enter, key_enter}},
                                           DecodeCase{"Del", "\x7f", {127}},
                                           DecodeCase{"Backspace", "\b", {key_backspace}},
                                           DecodeCase{"Left", "\x1b[D", {key_extended, scan_left}},
                                           DecodeCase{"RightSs3", "\x1bOC", {key_extended, scan_right}},
                                           DecodeCase{"EscAtEnd", "\x1b", {key_escape}},
                                           DecodeCase{"EscThenDigit", "\x1b\x35", {key_escape, '5'}},
                                           DecodeCase{"EscThenNewline", "\x1b\n", {key_escape, key_enter}},
                                           DecodeCase{"Nul", std::string(1, '\0'), {key_extended, scan_ctrl_at}}),
                         [](const auto& p) { return std::string(p.param.name); });

// A cursor query went unanswered in its time: its answer, when it comes, is
// dropped whole, in either form; whatever else comes is as typed.
class LateReportDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LateReportDecodeTest, BytesGiveKeyCodes)
{
    EXPECT_EQ(decode(KeySource::keyboard, GetParam().bytes, 127, true), GetParam().keys);
}

// Shift F3 and a report for row 1, column 2 are the same bytes, "\x1b[1;2R", so an R sequence is
// dropped only while a report is due, and only once. "\x1b[R" and a row of 0 are no report: they
// give F3 and leave the expectation standing for the report behind them. After 0x9b up to five
// digits a number are held; a sixth digit, another byte or the end gives the held bytes back in
// order as text. In EightBitThenNul twelve held bytes come out ahead of the two codes of the NUL.
// After 0xc3 a 0x9b is part of a character and starts nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, LateReportDecodeTest,
    ::testing::Values(DecodeCase{"Report", "\x1b[24;1R", {}}, DecodeCase{"EightBitReport", csi_8bit + "24;1R", {}},
                      DecodeCase{"LargestReport", csi_8bit + "99999;99999R", {}},
                      DecodeCase{"KeysAroundItStay", "a\x1b[D\x1b[5;7Rb", {'a', key_extended, scan_left, 'b'}},
                      DecodeCase{"OnlyTheFirstIsDropped", "\x1b[2;1R\x1b[1;2R", {key_extended, scan_f1 + 2}},
                      DecodeCase{"FunctionKeyIsNoReport", "\x1b[R\x1b[2;1R", {key_extended, scan_f1 + 2}},
                      DecodeCase{"Utf8TextStays", "\xc3\x9bx", {0xc3, 0x9b, 'x'}},
                      DecodeCase{"EightBitThenTextGivenBack", csi_8bit + "12;3x", {0x9b, '1', '2', ';', '3', 'x'}},
                      DecodeCase{"EightBitCutOffGivenBack", csi_8bit + "12", {0x9b, '1', '2'}},
                      DecodeCase{"EightBitWithSixDigitsGivenBack",
                                 csi_8bit + "123456;1R",
                                 {0x9b, '1', '2', '3', '4', '5', '6', ';', '1', 'R'}},
                      DecodeCase{"EightBitThenLeft", csi_8bit + "1\x1b[D", {0x9b, '1', key_extended, scan_left}},
                      DecodeCase{
                          "EightBitThenNul",
                          csi_8bit + "99999;99999" + std::string(1, '\0'),
                          {0x9b, '9', '9', '9', '9', '9', ';', '9', '9', '9', '9', '9', key_extended, scan_ctrl_at}},
                      DecodeCase{"RowZeroIsNoReport", "\x1b[0;1R" + csi_8bit + "3;1R", {key_extended, scan_f1 + 2}}),
    [](const auto& p) { return std::string(p.param.name); });

// The report counts as due until its final R, not just until its first byte; at that R the held
// bytes are dropped and both states clear together.
TEST(KeyDecoderTest, LateReportIsExpectedUntilItComes)
{
    KeyDecoder decoder = key_decoder_make(KeySource::keyboard, 127);
    key_decoder_expect_late_report(decoder);
    for (char byte : std::string(csi_8bit + "3;4")) {
        EXPECT_EQ(key_decoder_feed(decoder, static_cast<unsigned char>(byte)).count, 0);
        EXPECT_TRUE(key_decoder_holding(decoder));
    }
    EXPECT_TRUE(key_decoder_late_report_due(decoder));
    EXPECT_EQ(key_decoder_feed(decoder, 'R').count, 0);
    EXPECT_FALSE(key_decoder_holding(decoder));
    EXPECT_FALSE(key_decoder_late_report_due(decoder));
}

// Ctrl-H is Backspace whatever the erase byte is. DEL is Backspace only if the terminal names it
// as its erase key; with 8 it stays 127.
TEST(KeyDecoderTest, EraseKeyOfTheTerminalIsBackspaceAndDelOtherwiseStays)
{
    EXPECT_EQ(decode(KeySource::keyboard, "\b\x7f", 8), (std::vector<int>{key_backspace, 127}));
    // -1 stands for no erase key, as no byte has that value.
    EXPECT_EQ(decode(KeySource::keyboard, "\b\x7f", -1), (std::vector<int>{key_backspace, 127}));
}

// No sequence but the two arrows may ever look like Left or Right to the
// line editor, and none may leave a byte to be typed.
TEST(KeyDecoderTest, OnlyTheArrowsGiveTheirScanCodes)
{
    // C and D are left out as the arrows themselves, and M, X and the letters j to y of the keypad
    // because they give a single code after "\x1bO". With 18 finals, 6 bodies and 2 introducers
    // this makes 216 sequences.
    const char* finals = "ABEFGHPQRSZ~abcdz@";
    for (const char* final = finals; *final != '\0'; ++final) {
        for (std::string body : {"", "1", "1;5", "2;3", "15", "3;2"}) {
            for (std::string introducer : {"\x1b[", "\x1bO"}) {
                std::string bytes = introducer + body + *final;
                std::vector<int> keys = decode(KeySource::keyboard, bytes);
                // A byte that leaked out as typed text would make more than two codes. Stopping
                // here also keeps keys[0] and keys[1] within the vector.
                ASSERT_EQ(keys.size(), 2u) << bytes;
                EXPECT_EQ(keys[0], key_extended) << bytes;
                EXPECT_NE(keys[1], scan_left) << bytes;
                EXPECT_NE(keys[1], scan_right) << bytes;
            }
        }
    }
}

TEST(KeyDecoderTest, EscIsHeldUntilTheNextByteOrTheTimeout)
{
    KeyDecoder decoder = key_decoder_make(KeySource::keyboard, 127);
    KeyCodes codes = key_decoder_feed(decoder, '\x1b');
    EXPECT_EQ(codes.count, 0);
    EXPECT_TRUE(key_decoder_holding(decoder));

    // The next byte shows the Esc was alone: it belongs to the earlier byte.
    codes = key_decoder_feed(decoder, 'x');
    ASSERT_EQ(codes.count, 2);
    EXPECT_EQ(codes.codes[0], key_escape);
    EXPECT_EQ(codes.codes[1], 'x');
    // One of the two codes, the leading key_escape, comes from a byte fed before this one; the 'x'
    // is this byte's own.
    EXPECT_EQ(codes.earlier, 1);
    EXPECT_FALSE(key_decoder_holding(decoder));

    // After the timeout the rest of a late sequence is typed as it comes.
    key_decoder_feed(decoder, '\x1b');
    // Finishing empties the decoder without closing it: it can be fed again and starts afresh, so
    // the '[' below is no longer tied to the Esc.
    codes = key_decoder_finish(decoder);
    ASSERT_EQ(codes.count, 1);
    EXPECT_EQ(codes.codes[0], key_escape);
    EXPECT_EQ(key_decoder_feed(decoder, '[').codes[0], '[');
    EXPECT_EQ(key_decoder_feed(decoder, 'D').codes[0], 'D');

    // With nothing held the timeout gives nothing.
    EXPECT_EQ(key_decoder_finish(decoder).count, 0);
}

// The Enter is given at the CR itself and not delayed until the next byte is known. What remains
// is a mark that one LF may follow, which is why the decoder is after a carriage return yet holds
// nothing.
TEST(KeyDecoderTest, ScriptCarriageReturnWaitsOnlyForItsLineFeed)
{
    KeyDecoder decoder = key_decoder_make(KeySource::script, -1);
    KeyCodes codes = key_decoder_feed(decoder, '\r');
    ASSERT_EQ(codes.count, 1);
    EXPECT_EQ(codes.codes[0], key_enter);
    EXPECT_TRUE(key_decoder_after_carriage_return(decoder));
    EXPECT_FALSE(key_decoder_holding(decoder));
    // The LF of the pair gives no code and uses up the mark, so the next LF is an Enter of its
    // own.
    EXPECT_EQ(key_decoder_feed(decoder, '\n').count, 0);
    EXPECT_FALSE(key_decoder_after_carriage_return(decoder));
    EXPECT_EQ(key_decoder_feed(decoder, '\n').codes[0], key_enter);
}

}  // namespace
