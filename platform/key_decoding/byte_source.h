// Where a script's or a terminal's bytes come from, as the key reader sees
// it: the few calls each system supplies for its descriptor or handle, so
// that everything above them (platform/key_decoding/key_reader) is written
// once. A source that can look at what is waiting without taking it says
// so through peek; one that cannot leaves it null.
#pragma once

#include <cstdint>

enum class SourceWait : std::uint8_t {
    ready,      // a read will not block: bytes, the end, or an error it reports
    timed_out,  // nothing came in the time
    interrupted,
};

// A read that a signal broke off; ask again.
inline constexpr int source_interrupted = -2;

struct ByteSource {
    // Bytes a read takes now without blocking, or -1 when the source cannot
    // tell.
    int (*available)();
    // The next byte, seen without taking it, or -1 when it cannot be seen.
    // May be null: the source never sees one.
    int (*peek)();
    // Waits until a read will not block, for at most timeout_ms (-1: no
    // limit; 0: only looks).
    SourceWait (*wait)(int timeout_ms);
    // Reads at most count bytes: how many came, 0 at the end of input (or a
    // failure that ends it), source_interrupted on a signal.
    int (*read)(unsigned char* bytes, int count);
    // A regular file's offset set to this many bytes past where it stood
    // when the source was opened. Async-signal-safe.
    void (*set_offset)(std::int64_t offset);
    // A monotonic clock in milliseconds.
    std::int64_t (*now_ms)();
    // A regular file: read in blocks, never blocks, given back by offset.
    bool regular_file;
    // A source whose reads only copy, leaving the bytes in the input (a
    // pipe peeked at): takes the input's bytes up to this many past where
    // it stood at the open, all given by reads before. Async-signal-safe.
    // Null where a read takes what it gives.
    void (*take)(std::int64_t end);
    // The input ends after the count bytes waiting (a pipe whose writer has
    // gone), as far as the source can tell without taking them. May be
    // null: it cannot tell.
    bool (*ends_after)(int count);
};
