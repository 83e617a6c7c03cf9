// Keys of a redirected input: the script's bytes through the shared key
// decoder, as a POSIX terminal's piped input reads them, so that a script
// reads the same on every console. A pipe is read one byte at a time, so
// that nothing past the key being decoded leaves it; a file is read in
// blocks and gets its position set back to just after the last key taken.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/console.h"
#include "platform/key_decoding/key_decoder.h"
#include "platform/windows/windows_console_state.h"

namespace windows_console {
namespace {

struct QueuedKey {
    int code;
    std::int64_t end;  // input offset just after the key's last byte
};

// A pipe's one-byte read on a thread of its own, for the waits that end
// after a time: an anonymous pipe has no read with a timeout, and no wait
// that reads nothing (a host's pipe under wine answers no peek either).
// Made at the first such wait; once asked, the read stands until its byte
// comes.
struct TimedReader {
    HANDLE thread = nullptr;
    HANDLE asked = nullptr;  // auto-reset: read one byte
    HANDLE done = nullptr;   // auto-reset: the byte, or the end, is there
    unsigned char byte = 0;
    bool got = false;
    bool outstanding = false;
};

constexpr std::size_t file_block = 4096;

struct ScriptInput {
    bool is_file = false;
    KeyDecoder decoder = key_decoder_make(KeySource::script, -1);
    bool at_end = false;
    // Bytes read but not decoded yet: a file's block, or a pipe's byte.
    std::string raw;
    std::size_t raw_at = 0;
    std::deque<QueuedKey> queue;
    // When a sequence being decoded is taken as complete without more bytes.
    ULONGLONG deadline_ms = 0;
    std::int64_t fed = 0;  // bytes handed to the decoder
    std::int64_t taken_end = 0;
    LARGE_INTEGER file_start{};
    bool given_back = false;
    TimedReader reader;
};

ScriptInput input;

DWORD WINAPI read_when_asked(void* /*unused*/)
{
    TimedReader& reader = input.reader;
    for (;;) {
        WaitForSingleObject(reader.asked, INFINITE);
        DWORD count = 0;
        reader.got = ReadFile(input_handle, &reader.byte, 1, &count, nullptr) != 0 && count == 1;
        const bool ended = !reader.got;
        SetEvent(reader.done);
        if (ended) {
            return 0;
        }
    }
}

bool start_timed_reader()
{
    TimedReader& reader = input.reader;
    if (reader.thread != nullptr) {
        return true;
    }
    reader.asked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reader.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (reader.asked != nullptr && reader.done != nullptr) {
        reader.thread = CreateThread(nullptr, 0, read_when_asked, nullptr, 0, nullptr);
    }
    return reader.thread != nullptr;
}

void take_read(bool got, unsigned char byte)
{
    if (got) {
        input.raw += static_cast<char>(byte);
    } else {
        input.at_end = true;
    }
}

// True when a read of the pipe may have to wait for its writer.
bool pipe_may_block()
{
    if (input.reader.outstanding) {
        return true;  // the byte the thread waits for has not come
    }
    DWORD available = 0;
    if (PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) {
        return available == 0;
    }
    // A pipe whose writer has gone is at its end; one that cannot tell (a
    // host's pipe under wine) may block.
    return GetLastError() != ERROR_BROKEN_PIPE;
}

// Reads the next byte of a pipe or device into raw, or marks the end: true
// when either happened, false when the timeout passed first.
bool read_pipe_byte(DWORD timeout_ms)
{
    TimedReader& reader = input.reader;
    // Only a read that would block lets the output waiting for it out, the
    // row being typed too: a script's next key is mostly in the pipe
    // already, and a pipe at its end has nobody to show a half row to.
    if (timeout_ms != 0 && pipe_may_block()) {
        flush_transcript();
    }
    const bool timed = timeout_ms != INFINITE && start_timed_reader();
    if (!reader.outstanding && !timed) {
        unsigned char byte = 0;
        DWORD count = 0;
        const bool got = ReadFile(input_handle, &byte, 1, &count, nullptr) != 0 && count == 1;
        take_read(got, byte);
        return true;
    }
    if (!reader.outstanding) {
        reader.outstanding = true;
        SetEvent(reader.asked);
    }
    if (WaitForSingleObject(reader.done, timeout_ms) != WAIT_OBJECT_0) {
        return false;
    }
    reader.outstanding = false;
    take_read(reader.got, reader.byte);
    return true;
}

void read_file_block()
{
    input.raw.erase(0, input.raw_at);
    input.raw_at = 0;
    const std::size_t had = input.raw.size();
    input.raw.resize(had + file_block);
    DWORD count = 0;
    if (!ReadFile(input_handle, input.raw.data() + had, static_cast<DWORD>(file_block), &count, nullptr)) {
        count = 0;
    }
    input.raw.resize(had + count);
    if (count == 0) {
        input.at_end = true;
    }
}

// What a pipe holds unread, as far as it tells without a read.
struct PipePeek {
    long count = -1;  // -1 when the pipe cannot tell
    unsigned char first = 0;
};

PipePeek peek_pipe()
{
    PipePeek peek;
    if (input.reader.outstanding) {
        return peek;  // the byte that comes next is the thread's
    }
    DWORD copied = 0;
    DWORD available = 0;
    if (PeekNamedPipe(input_handle, &peek.first, 1, &copied, &available, nullptr)) {
        peek.count = static_cast<long>(available);
    }
    return peek;
}

void take_codes(const KeyCodes& codes, std::int64_t before, std::int64_t after)
{
    for (int i = 0; i < codes.count; ++i) {
        input.queue.push_back({codes.codes[i], i < codes.earlier ? before : after});
    }
}

void feed(unsigned char byte)
{
    const std::int64_t before = input.fed++;
    const bool held_cr = key_decoder_after_carriage_return(input.decoder);
    const KeyCodes codes = key_decoder_feed(input.decoder, byte);
    take_codes(codes, before, input.fed);
    // The LF of a CR LF belongs to the Enter already taken.
    if (held_cr && codes.count == 0 && input.queue.empty() && input.taken_end == before) {
        input.taken_end = input.fed;
    }
    if (key_decoder_holding(input.decoder)) {
        input.deadline_ms = GetTickCount64() + key_decoder_escape_timeout_ms;
    }
}

void finish_sequence()
{
    take_codes(key_decoder_finish(input.decoder), input.fed, input.fed);
}

// Reads more without a timeout: a file's next block, or a pipe's next byte.
void read_more()
{
    if (input.is_file) {
        read_file_block();
    } else {
        read_pipe_byte(INFINITE);
    }
}

// Decodes until a key is queued: true when one is (or, without blocking,
// surely will be), false when none is and, blocking, none ever will.
bool fill(bool block)
{
    while (input.queue.empty()) {
        if (input.raw_at < input.raw.size()) {
            feed(static_cast<unsigned char>(input.raw[input.raw_at++]));
            continue;
        }
        if (input.at_end) {
            if (!key_decoder_holding(input.decoder)) {
                return false;
            }
            finish_sequence();
            continue;
        }
        const bool holding = key_decoder_holding(input.decoder);
        if (holding && !block) {
            return true;
        }
        // A pipe may send the rest of a sequence a moment later, or never:
        // a lone Esc takes effect after the same short time as on a POSIX
        // terminal. A file has its next byte at once, or its end.
        if (holding && !input.is_file) {
            const ULONGLONG now = GetTickCount64();
            const DWORD left = input.deadline_ms > now ? static_cast<DWORD>(input.deadline_ms - now) : 0;
            const PipePeek peek = peek_pipe();
            if (!(peek.count > 0 ? read_pipe_byte(INFINITE) : read_pipe_byte(left))) {
                finish_sequence();
            }
            continue;
        }
        if (!block && !input.is_file) {
            if (input.reader.outstanding) {
                if (!read_pipe_byte(0)) {
                    return false;
                }
                continue;
            }
            // Every byte gives a key but the LF of a CR LF, which stays in
            // the pipe until a key is read.
            const PipePeek peek = peek_pipe();
            if (peek.count <= 0) {
                return false;
            }
            return !key_decoder_after_carriage_return(input.decoder) || peek.first != '\n' || peek.count > 1;
        }
        read_more();
    }
    return true;
}

}  // namespace

void script_input_open()
{
    input.is_file =
        input_handle != nullptr && input_handle != INVALID_HANDLE_VALUE && GetFileType(input_handle) == FILE_TYPE_DISK;
    input.at_end = input_handle == nullptr || input_handle == INVALID_HANDLE_VALUE;
    if (input.is_file) {
        const LARGE_INTEGER none{};
        input.is_file = SetFilePointerEx(input_handle, none, &input.file_start, FILE_CURRENT) != 0;
    }
}

int script_input_read()
{
    if (!fill(true)) {
        return console_end_of_input;
    }
    const QueuedKey key = input.queue.front();
    input.queue.pop_front();
    input.taken_end = key.end;
    return key.code;
}

bool script_input_waiting()
{
    return !input.queue.empty() || fill(false);
}

bool script_input_wait()
{
    // Waiting reads nothing a pipe can tell about without a read.
    for (;;) {
        if (script_input_waiting()) {
            return true;
        }
        if (input.at_end) {
            return false;
        }
        read_more();
    }
}

void script_input_give_back()
{
    if (!input.is_file || input.given_back) {
        return;
    }
    input.given_back = true;
    LARGE_INTEGER offset{};
    offset.QuadPart = input.file_start.QuadPart + input.taken_end;
    SetFilePointerEx(input_handle, offset, nullptr, FILE_BEGIN);
}

}  // namespace windows_console
