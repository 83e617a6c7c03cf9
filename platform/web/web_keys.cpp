#include "platform/web/web_keys.h"

#include "platform/key_decoding/key_decoder.h"
#include "platform/screen_text/code_page_437.h"

namespace web_console {
namespace {

void append_codes(const KeyCodes& step, std::string& codes)
{
    for (int i = 0; i < step.count; ++i) {
        codes += static_cast<char>(step.codes[i]);
    }
}

// The length of the UTF-8 sequence that lead begins, or 0 when lead cannot
// begin one.
std::size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// The character of the sequence of length bytes at the start of bytes, or
// -1 when a byte is not a continuation byte.
long decode_sequence(std::string_view bytes, std::size_t length)
{
    static constexpr unsigned char lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
    long character = static_cast<unsigned char>(bytes[0]) & lead_bits[length];
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) != 0x80) {
            return -1;
        }
        character = (character << 6) | (byte & 0x3F);
    }
    return character;
}

}  // namespace

void append_key_codes(std::string_view chunk, std::string& codes)
{
    KeyDecoder decoder = key_decoder_make(KeySource::keyboard, widget_erase_byte);
    std::size_t at = 0;
    while (at < chunk.size()) {
        const auto byte = static_cast<unsigned char>(chunk[at]);
        if (byte < 0x80) {
            append_codes(key_decoder_feed(decoder, byte), codes);
            ++at;
            continue;
        }
        // A character beyond ASCII is a key of its own, after whatever the
        // decoder holds; it never goes through the decoder.
        append_codes(key_decoder_finish(decoder), codes);
        const std::size_t length = sequence_length(byte);
        if (length == 0 || at + length > chunk.size()) {
            ++at;
            continue;
        }
        const long character = decode_sequence(chunk.substr(at), length);
        // An overlong form of an ASCII character is no character at all.
        if (character < 0x80) {
            ++at;
            continue;
        }
        at += length;
        const int code = code_page_437_typed_code(static_cast<char32_t>(character));
        if (code >= 0) {
            codes += static_cast<char>(code);
        }
    }
    append_codes(key_decoder_finish(decoder), codes);
}

}  // namespace web_console
