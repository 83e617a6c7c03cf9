// The one loop that writes bytes out whole, for the output and for the
// bytes that give a terminal back, from the program and from a signal
// handler alike: what differs is the one write each round makes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Writes with write_some, which writes a part of what it is given and says
// how much went (or -1 with errno set), until everything went. A signal
// cutting in is tried again; an error, or a write that takes nothing,
// stops it. Returns how much went. Async-signal-safe when write_some is.
template <typename WriteSome> std::size_t write_whole(const char* bytes, std::size_t count, WriteSome write_some)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = write_some(bytes + done, count - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return done;
}
