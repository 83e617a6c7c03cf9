// The key decoder fed with arbitrary bytes. Whole, or split into chunks
// whose decoder state is carried from one read to the next, the bytes give
// the same keys; every step gives well-formed codes; and the key input,
// reading the same bytes from a pipe or from a file in blocks, hands out
// exactly those keys.
//
// Input: a mode byte (bit 0: keyboard instead of script, bits 1 and 2: the
// terminal's erase key, bit 3: a late cursor report expected at the
// keyboard), a count of split points and the points, then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/key_decoding/key_decoder.h"
#include "platform/terminal/posix_key_input.h"

namespace {

// Below the pipe's capacity, so that the whole input is written before it
// is read.
constexpr std::size_t largest_input = 32768;

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// One step's codes: plain codes from 1 to 255, each 0 followed by its scan
// code in the same step, the earlier ones counted among them.
void check_step(const KeyCodes& step)
{
    require(step.count >= 0 && step.count <= static_cast<int>(std::size(step.codes)));
    require(step.earlier >= 0 && step.earlier <= step.count);
    for (int i = 0; i < step.count; ++i) {
        require(step.codes[i] >= 0 && step.codes[i] <= 255);
        if (step.codes[i] == 0) {
            require(i + 1 < step.count && i + 1 != step.earlier);
            ++i;
        }
    }
}

void take(const KeyCodes& step, std::vector<int>& keys)
{
    check_step(step);
    keys.insert(keys.end(), step.codes, step.codes + step.count);
}

// The decoder as a run makes it: at the keyboard, maybe after a cursor
// query went unanswered.
KeyDecoder make_decoder(KeySource source, int erase, bool late_report)
{
    KeyDecoder decoder = key_decoder_make(source, erase);
    if (late_report) {
        key_decoder_expect_late_report(decoder);
    }
    return decoder;
}

std::vector<int> decode_whole(std::string_view bytes, KeySource source, int erase, bool late_report)
{
    std::vector<int> keys;
    KeyDecoder decoder = make_decoder(source, erase, late_report);
    for (const char byte : bytes) {
        take(key_decoder_feed(decoder, static_cast<unsigned char>(byte)), keys);
    }
    take(key_decoder_finish(decoder), keys);
    require(!key_decoder_holding(decoder));
    return keys;
}

// Each chunk is decoded by a decoder made from the state the last one left,
// as a reader that keeps it between reads does.
std::vector<int> decode_split(std::string_view bytes, KeySource source, int erase, bool late_report,
                              const std::vector<std::size_t>& cuts)
{
    std::vector<int> keys;
    KeyDecoder carried = make_decoder(source, erase, late_report);
    std::size_t start = 0;
    for (std::size_t cut = 0; cut <= cuts.size(); ++cut) {
        const std::size_t end = cut < cuts.size() ? cuts[cut] : bytes.size();
        KeyDecoder decoder = carried;
        for (std::size_t i = start; i < end; ++i) {
            take(key_decoder_feed(decoder, static_cast<unsigned char>(bytes[i])), keys);
        }
        carried = decoder;
        start = end;
    }
    take(key_decoder_finish(carried), keys);
    return keys;
}

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        require(n > 0);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::vector<int> read_keys(int fd, KeySource source, int erase)
{
    key_input_open(fd, source, erase);
    std::vector<int> keys;
    for (;;) {
        const int key = key_reader_read();
        if (key == console_end_of_input) {
            break;
        }
        require(key >= 0 && key <= 255);
        keys.push_back(key);
    }
    return keys;
}

// A script in a pipe: read a byte at a time.
std::vector<int> read_from_pipe(std::string_view bytes, int erase)
{
    int ends[2];
    require(pipe(ends) == 0);
    write_all(ends[1], bytes);
    close(ends[1]);
    std::vector<int> keys = read_keys(ends[0], KeySource::script, erase);
    close(ends[0]);
    return keys;
}

// A script in a file: read in blocks.
std::vector<int> read_from_file(std::string_view bytes, int erase)
{
    const int fd = memfd_create("keys", 0);
    require(fd >= 0);
    write_all(fd, bytes);
    require(lseek(fd, 0, SEEK_SET) == 0);
    std::vector<int> keys = read_keys(fd, KeySource::script, erase);
    close(fd);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return -1;
    }
    const KeySource source = (data[0] & 1) ? KeySource::keyboard : KeySource::script;
    constexpr int erase_keys[] = {-1, 127, 8, 0};
    const int erase = erase_keys[(data[0] >> 1) & 3];
    const bool late_report = source == KeySource::keyboard && (data[0] & 8) != 0;
    const std::size_t cut_count = data[1] % 8;
    if (size < 2 + cut_count) {
        return -1;
    }
    std::string_view bytes(reinterpret_cast<const char*>(data + 2 + cut_count), size - 2 - cut_count);
    if (bytes.size() > largest_input) {
        bytes = bytes.substr(0, largest_input);
    }

    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < cut_count; ++i) {
        const std::size_t cut = bytes.empty() ? 0 : data[2 + i] * bytes.size() / 256;
        if (cuts.empty() || cut >= cuts.back()) {
            cuts.push_back(cut);
        }
    }

    const std::vector<int> whole = decode_whole(bytes, source, erase, late_report);
    require(decode_split(bytes, source, erase, late_report, cuts) == whole);

    // The key input decodes scripts alone: a terminal's bytes depend on
    // when they came, which a fuzzer cannot make the same twice.
    if (source == KeySource::script) {
        require(read_from_pipe(bytes, erase) == whole);
        require(read_from_file(bytes, erase) == whole);
    }
    return 0;
}
