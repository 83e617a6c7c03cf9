// The byte source of a redirected input, for the key reader
// (platform/key_decoding/key_reader.h) that a POSIX terminal's piped input
// is read by too, so that a script reads the same on every console. A file
// is read in blocks and gets its position set back to just after the last
// key taken; a pipe is read one byte at a time, and looked into where it
// lets itself be.
#include <cstdint>

#include "platform/console.h"
#include "platform/key_decoding/key_reader.h"
#include "platform/windows/windows_console_state.h"

namespace windows_console {
namespace {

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

struct ScriptSource {
    bool usable = false;
    bool is_file = false;
    LARGE_INTEGER file_start{};
    // A byte a wait has read already, or the end it found: the next read's.
    bool stashed = false;
    unsigned char stash = 0;
    bool ended = false;
    TimedReader reader;
};

ScriptSource source;

DWORD WINAPI read_when_asked(void* /*unused*/)
{
    TimedReader& reader = source.reader;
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
    TimedReader& reader = source.reader;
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

// Waits for the thread's byte for at most timeout_ms: true when it came
// and is stashed (or the end is noted).
bool collect(DWORD timeout_ms)
{
    TimedReader& reader = source.reader;
    if (!reader.outstanding || WaitForSingleObject(reader.done, timeout_ms) != WAIT_OBJECT_0) {
        return false;
    }
    reader.outstanding = false;
    source.stashed = reader.got;
    source.stash = reader.byte;
    source.ended = !reader.got;
    return true;
}

// A byte stands ready for the next read without the pipe: the thread's or
// the end.
bool settled()
{
    collect(0);
    return source.stashed || source.ended || !source.usable;
}

void take_one(bool got, unsigned char byte)
{
    source.stashed = got;
    source.stash = byte;
    source.ended = !got;
}

int script_available()
{
    if (settled()) {
        return source.stashed ? 1 : 0;
    }
    if (source.reader.outstanding) {
        return -1;  // the byte that comes next is the thread's
    }
    DWORD available = 0;
    if (PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) {
        return static_cast<int>(available);
    }
    // A pipe whose writer has gone is at its end; one that cannot tell (a
    // host's pipe under wine) cannot tell.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

int script_peek()
{
    if (source.is_file) {
        return -1;
    }
    if (source.stashed) {
        return source.stash;
    }
    if (source.reader.outstanding) {
        return -1;
    }
    unsigned char first = 0;
    DWORD copied = 0;
    if (PeekNamedPipe(input_handle, &first, 1, &copied, nullptr, nullptr) && copied == 1) {
        return first;
    }
    return -1;
}

SourceWait script_wait(int timeout_ms)
{
    if (source.is_file || settled()) {
        return SourceWait::ready;
    }
    const DWORD timeout = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (source.reader.outstanding) {
        return collect(timeout) ? SourceWait::ready : SourceWait::timed_out;
    }
    DWORD available = 0;
    if (PeekNamedPipe(input_handle, nullptr, 0, nullptr, &available, nullptr)) {
        if (available > 0) {
            return SourceWait::ready;
        }
    } else if (GetLastError() == ERROR_BROKEN_PIPE) {
        return SourceWait::ready;
    }
    if (timeout_ms == 0) {
        return SourceWait::timed_out;
    }
    // A wait without end is the read itself; one with an end is the
    // thread's.
    if (timeout == INFINITE || !start_timed_reader()) {
        unsigned char byte = 0;
        DWORD count = 0;
        take_one(ReadFile(input_handle, &byte, 1, &count, nullptr) != 0 && count == 1, byte);
        return SourceWait::ready;
    }
    source.reader.outstanding = true;
    SetEvent(source.reader.asked);
    return collect(timeout) ? SourceWait::ready : SourceWait::timed_out;
}

int script_read(unsigned char* bytes, int count)
{
    if (!source.usable) {
        return 0;
    }
    if (source.is_file) {
        DWORD got = 0;
        if (!ReadFile(input_handle, bytes, static_cast<DWORD>(count), &got, nullptr)) {
            got = 0;
        }
        return static_cast<int>(got);
    }
    collect(INFINITE);
    if (source.stashed) {
        source.stashed = false;
        bytes[0] = source.stash;
        return 1;
    }
    if (source.ended) {
        return 0;
    }
    DWORD got = 0;
    if (!ReadFile(input_handle, bytes, 1, &got, nullptr) || got != 1) {
        source.ended = true;
        return 0;
    }
    return 1;
}

void script_set_offset(std::int64_t offset)
{
    LARGE_INTEGER position{};
    position.QuadPart = source.file_start.QuadPart + offset;
    SetFilePointerEx(input_handle, position, nullptr, FILE_BEGIN);
}

std::int64_t script_now_ms()
{
    return static_cast<std::int64_t>(GetTickCount64());
}

}  // namespace

void script_input_open()
{
    source.usable = input_handle != nullptr && input_handle != INVALID_HANDLE_VALUE;
    source.is_file = source.usable && GetFileType(input_handle) == FILE_TYPE_DISK;
    if (source.is_file) {
        const LARGE_INTEGER none{};
        source.is_file = SetFilePointerEx(input_handle, none, &source.file_start, FILE_CURRENT) != 0;
    }
    key_reader_open({script_available, script_peek, script_wait, script_read, script_set_offset, script_now_ms,
                     source.is_file, nullptr, nullptr},
                    KeySource::script, -1);
}

}  // namespace windows_console
