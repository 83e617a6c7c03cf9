// Turns the bytes that a terminal or a piped script sends into the PC's key
// codes: a plain code from 1 to 255, or 0 followed by a scan code for the
// keys a PC keyboard reports that way (Left 75, Right 77, Up 72, ...).
//
// The decoder is fed one byte at a time, so a sequence split across reads
// decodes the same as one read whole. It never looks ahead: a byte that
// could still begin or continue an escape sequence is held until the next
// byte decides, or until key_decoder_finish says that none came in time.
#pragma once

#include <cstdint>

enum class KeySource : std::uint8_t {
    keyboard,  // a terminal in raw mode: Enter is CR, the erase key is 8
    script,    // the bytes of a pipe or file: LF, CR and CR LF are Enter
};

// How long a terminal or a pipe may take between the bytes of one key's
// sequence; below 50 ms so that a lone Esc is known within 50 ms all told.
// Every console that waits for the rest of a sequence waits this long.
inline constexpr int key_decoder_escape_timeout_ms = 40;

// Scan code for a sequence the decoder does not know; the line editor
// ignores it like any key other than Left and Right.
inline constexpr int unknown_key_scan_code = 255;

struct KeyDecoder {
    KeySource source;
    int erase_byte;       // the terminal's erase key, or -1
    std::uint8_t phase;   // where in a sequence the decoder stands
    std::uint8_t length;  // parameter bytes held in params
    bool overlong;        // more parameter bytes came than params holds
    bool late_report;     // a cursor report may still come, late
    unsigned char params[16];
};

// The codes that one step of the decoder gives: at most the bytes of a
// cursor report's 8-bit form given back as typed, and the byte after them.
struct KeyCodes {
    int codes[16];
    int count;
    // Leading codes that complete bytes fed before this one (an Esc that the
    // new byte showed to be alone); the rest belong to the new byte.
    int earlier;
};

KeyDecoder key_decoder_make(KeySource source, int erase_byte);

KeyCodes key_decoder_feed(KeyDecoder& decoder, unsigned char byte);

// No further byte came within the Esc timeout, or none ever will: whatever
// is held is delivered (a lone Esc is key_escape; a cut-off sequence is an
// unknown key).
KeyCodes key_decoder_finish(KeyDecoder& decoder);

// A cursor position query went unanswered in its time, so its answer may
// still come: the next cursor report, ESC [ row ; column R or its 8-bit
// form 0x9b row ; column R, is dropped whole instead of giving a key.
// 0x9b begins a report only here, since it is a byte of text too: bytes
// after it that turn out to be no report are given back as typed.
void key_decoder_expect_late_report(KeyDecoder& decoder);
// True until that report has come.
bool key_decoder_late_report_due(const KeyDecoder& decoder);

// Whether "row ; column", 1 to 5 digits each and neither 0, is what the
// bytes hold: the parameters of a cursor report.
bool cursor_report_parameters(const unsigned char* bytes, int count, int& row, int& column);

// True while bytes are held that will give a key once decided (or, while
// a late cursor report is expected, may turn out to be one).
bool key_decoder_holding(const KeyDecoder& decoder);

// True when the last byte was a script's CR, so that an LF right after it
// belongs to the same Enter.
bool key_decoder_after_carriage_return(const KeyDecoder& decoder);
