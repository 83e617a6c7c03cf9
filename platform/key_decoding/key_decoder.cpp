/*
 * Decodes a byte stream into key codes with a state machine whose whole state is the caller's
 * KeyDecoder. key_decoder_feed switches on the phase: a byte gives codes, is held as part of a
 * sequence, or shows that the held bytes end before it, in which case they are settled first and
 * the byte is decoded afresh. A sequence's final byte, with the parameters held, is looked up as a
 * scan code. When no more bytes come, the caller has to call key_decoder_finish, since nothing
 * here keeps time.
 */
#include "platform/key_decoding/key_decoder.h"

#include "platform/key_decoding/horizontal_arrow.h"
#include "platform/pc_keys.h"

namespace {

// idle has to stay first: key_decoder_make zeroes the struct and relies on 0 meaning that nothing
// is held.
enum Phase : std::uint8_t {
    idle,
    after_esc,
    csi,          // ESC [
    csi_bracket,  // ESC [ [, the Linux console's F1 to F5
    ss3,          // ESC O
    after_cr,     // a script's CR, whose LF may follow
    csi_8bit,     // 0x9b while a late cursor report is expected
};

constexpr unsigned char csi_8bit_byte = 0x9b;
// "99999;99999", the longest parameters a cursor report has.
constexpr int report_parameters_longest = 11;

void push(KeyCodes& out, int code)
{
    // No bounds check: the largest step gives 14 of the 16 codes, namely 0x9b, 11 parameter bytes
    // and then two codes for a zero byte.
    out.codes[out.count++] = code;
}

void push_extended(KeyCodes& out, int scan)
{
    push(out, key_extended);
    push(out, scan);
}

// The parameters of a sequence as two numbers; false when they hold
// anything but digits and semicolons (private markers, intermediates).
bool read_parameters(const KeyDecoder& d, int& first, int& modifier)
{
    if (d.overlong) {
        return false;
    }
    int values[2] = {0, 0};
    bool given[2] = {false, false};
    int index = 0;
    for (int i = 0; i < d.length; ++i) {
        unsigned char c = d.params[i];
        if (c == ';') {
            if (++index > 1) {
                index = 1;  // later fields carry nothing we use
            }
            continue;
        }
        if (c < '0' || c > '9') {
            return false;
        }
        // A value of 1000 or more takes no further digit, so none passes 9999 and a long run of
        // digits cannot overflow.
        if (values[index] < 1000) {
            values[index] = values[index] * 10 + (c - '0');
        }
        given[index] = true;
    }
    first = given[0] ? values[0] : 1;
    modifier = given[1] ? values[1] : 1;
    return true;
}

// xterm's modifier parameter is 1 plus a bit set: 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta; Meta counts as Alt.
int horizontal_arrow(bool left, int modifier)
{
    // Modifier 5 gives bits 4, Ctrl; 3 gives 2, Alt; 2 gives 1, Shift, which changes nothing. The
    // Alt test also sees the Ctrl bit, which does no harm because Ctrl is decided first.
    const int bits = modifier > 1 ? modifier - 1 : 0;
    return horizontal_arrow_scan_code(left, (bits & 4) != 0, (bits & ~1) != 0);
}

// Finals shared by the CSI and SS3 forms.
int letter_key(unsigned char final, int modifier)
{
    switch (final) {
    case 'A': return scan_up;
    case 'B': return scan_down;
    case 'C': return horizontal_arrow(false, modifier);
    case 'D': return horizontal_arrow(true, modifier);
    case 'E':
    case 'G': return scan_center;
    case 'H': return scan_home;
    case 'F': return scan_end;
    case 'P': return scan_f1;
    case 'Q': return scan_f1 + 1;
    case 'R': return scan_f1 + 2;
    case 'S': return scan_f1 + 3;
    case 'Z': return scan_back_tab;
    default: return unknown_key_scan_code;
    }
}

int tilde_key(int number)
{
    switch (number) {
    case 1:
    case 7: return scan_home;
    case 2: return scan_insert;
    case 3: return scan_delete;
    case 4:
    case 8: return scan_end;
    case 5: return scan_page_up;
    case 6: return scan_page_down;
    case 23: return scan_f11;
    case 24: return scan_f12;
    default: break;
    }
    // The numbers skip 16 and 22, hence two ranges: 15 gives scan_f1 + 4, 17 gives scan_f6, and 16
    // falls through to the unknown key.
    if (number >= 11 && number <= 15) {
        return scan_f1 + (number - 11);
    }
    if (number >= 17 && number <= 21) {
        return scan_f6 + (number - 17);
    }
    return unknown_key_scan_code;
}

// The keypad in application mode: ESC O and a letter, no parameters.
int keypad_key(unsigned char final)
{
    switch (final) {
    case 'M': return key_enter;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: break;
    }
    if (final >= 'p' && final <= 'y') {
        return '0' + (final - 'p');
    }
    return -1;
}

int sequence_key(const KeyDecoder& d, unsigned char final)
{
    int first = 1;
    int modifier = 1;
    if (!read_parameters(d, first, modifier)) {
        return unknown_key_scan_code;
    }
    if (final == '~') {
        return tilde_key(first);
    }
    // ESC [ 1 ; 5 D and ESC O 5 D both carry the modifier; the second
    // form has it first.
    if (d.phase == ss3 && d.length > 0 && modifier == 1) {
        // For ESC O 5 D the parameters read as first 5 and modifier 1, so the 5 moves over and the
        // key is Ctrl-Left.
        modifier = first;
    }
    return letter_key(final, modifier);
}

// Leaves late_report alone, so an awaited cursor report stays awaited across other keys.
void start_over(KeyDecoder& d, std::uint8_t next)
{
    d.phase = next;
    d.length = 0;
    d.overlong = false;
}

void hold_parameter(KeyDecoder& d, unsigned char byte)
{
    if (d.length < sizeof d.params) {
        d.params[d.length++] = byte;
    } else {
        // The sequence is still swallowed up to its final byte, but read_parameters then refuses
        // it and it gives the unknown key.
        d.overlong = true;
    }
}

// A byte with nothing held before it.
void decode_plain(KeyDecoder& d, unsigned char byte, KeyCodes& out)
{
    bool script = d.source == KeySource::script;
    if (byte == '\x1b') {
        start_over(d, after_esc);
        return;
    }
    if (byte == csi_8bit_byte && d.late_report) {
        start_over(d, csi_8bit);
        return;
    }
    start_over(d, idle);
    if (byte == '\0') {
        // A plain 0 would be read as the lead of an extended key, so the zero byte goes out as a
        // scan code.
        push_extended(out, scan_ctrl_at);
    } else if (script && byte == '\r') {
        push(out, key_enter);
        // Set after start_over, which would put the phase back to idle. The Enter is out already;
        // the next byte only decides whether an LF is dropped.
        d.phase = after_cr;
    } else if (script && byte == '\n') {
        push(out, key_enter);
    } else if (!script && (byte == '\b' || byte == d.erase_byte)) {
        push(out, key_backspace);
    } else {
        push(out, byte);
    }
}

// The held bytes end before byte, which starts afresh.
void abandon(KeyDecoder& d, int held_key, unsigned char byte, KeyCodes& out)
{
    if (held_key == key_escape) {
        push(out, key_escape);
    } else {
        push_extended(out, held_key);
    }
    // Marked before the new byte is decoded, so that its own codes count as later: Esc then x
    // gives key_escape and x, with earlier at 1.
    out.earlier = out.count;
    start_over(d, idle);
    decode_plain(d, byte, out);
}

bool is_late_report(const KeyDecoder& d, unsigned char final)
{
    int row = 0;
    int column = 0;
    return d.late_report && final == 'R' && !d.overlong && cursor_report_parameters(d.params, d.length, row, column);
}

// The 8-bit CSI and the parameters after it were text after all.
void give_back_8bit(KeyDecoder& d, KeyCodes& out)
{
    push(out, csi_8bit_byte);
    for (int i = 0; i < d.length; ++i) {
        push(out, d.params[i]);
    }
    out.earlier = out.count;
    start_over(d, idle);
}

void decode_8bit(KeyDecoder& d, unsigned char byte, KeyCodes& out)
{
    // The length limit keeps what may have to be given back within KeyCodes; a twelfth parameter
    // byte makes the whole run text.
    if (((byte >= '0' && byte <= '9') || byte == ';') && d.length < report_parameters_longest) {
        hold_parameter(d, byte);
    } else if (is_late_report(d, byte)) {
        d.late_report = false;
        start_over(d, idle);
    } else {
        give_back_8bit(d, out);
        decode_plain(d, byte, out);
    }
}

}  // namespace

bool cursor_report_parameters(const unsigned char* bytes, int count, int& row, int& column)
{
    int values[2] = {0, 0};
    int digits[2] = {0, 0};
    int field = 0;
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == ';' && field == 0) {
            field = 1;
        } else if (bytes[i] >= '0' && bytes[i] <= '9' && digits[field] < 5) {
            values[field] = values[field] * 10 + (bytes[i] - '0');
            ++digits[field];
        } else {
            return false;
        }
    }
    // A missing number is still 0, so "24;" and ";80" are refused here, while "24;80" gives row 24
    // and column 80. On failure row and column are left untouched.
    if (field == 0 || values[0] == 0 || values[1] == 0) {
        return false;
    }
    row = values[0];
    column = values[1];
    return true;
}

KeyDecoder key_decoder_make(KeySource source, int erase_byte)
{
    KeyDecoder d{};
    d.source = source;
    d.erase_byte = erase_byte;
    return d;
}

KeyCodes key_decoder_feed(KeyDecoder& d, unsigned char byte)
{
    KeyCodes out{};
    switch (d.phase) {
    case after_cr:
        start_over(d, idle);
        if (byte == '\n') {
            return out;  // the CR was the Enter already
        }
        decode_plain(d, byte, out);
        return out;
    case idle: decode_plain(d, byte, out); return out;
    case after_esc:
        if (byte == '[') {
            start_over(d, csi);
        } else if (byte == 'O') {
            start_over(d, ss3);
        } else {
            abandon(d, key_escape, byte, out);
        }
        return out;
    case csi:
        // Only directly after ESC [; with parameters held, the same byte is a final and gives the
        // unknown key.
        if (byte == '[' && d.length == 0) {
            start_over(d, csi_bracket);
        } else if (byte >= 0x20 && byte <= 0x3F) {
            hold_parameter(d, byte);
        } else if (is_late_report(d, byte)) {
            // Checked before the other finals, because R would otherwise come out as a function
            // key.
            d.late_report = false;
            start_over(d, idle);
        } else if (byte >= 0x40 && byte <= 0x7E) {
            // Looked up before start_over, which clears the parameters and the phase that
            // sequence_key reads.
            push_extended(out, sequence_key(d, byte));
            start_over(d, idle);
        } else {
            // Control bytes and bytes above 0x7E cannot belong to the sequence: it ends as an
            // unknown key and the byte is decoded by itself.
            abandon(d, unknown_key_scan_code, byte, out);
        }
        return out;
    case csi_8bit: decode_8bit(d, byte, out); return out;
    case csi_bracket:
        if (byte >= 'A' && byte <= 'E') {
            push_extended(out, scan_f1 + (byte - 'A'));
            start_over(d, idle);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            push_extended(out, unknown_key_scan_code);
            start_over(d, idle);
        } else {
            abandon(d, unknown_key_scan_code, byte, out);
        }
        return out;
    case ss3:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
            hold_parameter(d, byte);
        } else if (byte >= 0x40 && byte <= 0x7E) {
            if (d.length == 0 && keypad_key(byte) >= 0) {
                push(out, keypad_key(byte));
            } else {
                push_extended(out, sequence_key(d, byte));
            }
            start_over(d, idle);
        } else {
            abandon(d, unknown_key_scan_code, byte, out);
        }
        return out;
    default:
        start_over(d, idle);
        decode_plain(d, byte, out);
        return out;
    }
}

KeyCodes key_decoder_finish(KeyDecoder& d)
{
    KeyCodes out{};
    if (d.phase == after_esc) {
        push(out, key_escape);
    } else if (d.phase == csi_8bit) {
        give_back_8bit(d, out);
    } else if (key_decoder_holding(d)) {
        push_extended(out, unknown_key_scan_code);
    }
    out.earlier = out.count;
    start_over(d, idle);
    return out;
}

void key_decoder_expect_late_report(KeyDecoder& d)
{
    d.late_report = true;
}

bool key_decoder_late_report_due(const KeyDecoder& d)
{
    return d.late_report;
}

bool key_decoder_holding(const KeyDecoder& d)
{
    // after_cr is left out: its Enter has been given, so nothing is owed and no timeout needs to
    // run.
    return d.phase == after_esc || d.phase == csi || d.phase == csi_bracket || d.phase == ss3 || d.phase == csi_8bit;
}

bool key_decoder_after_carriage_return(const KeyDecoder& d)
{
    return d.phase == after_cr;
}
