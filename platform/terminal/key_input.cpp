#include "platform/terminal/key_input.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/terminal/cursor_report.h"

namespace {

struct QueuedKey {
    int code;
    std::int64_t end;  // input offset just after the key's last byte
};

constexpr std::size_t raw_capacity = 4096;
constexpr int queue_capacity = 8;

int input_fd = 0;
bool regular_file = false;
KeyDecoder decoder = key_decoder_make(KeySource::script, -1);
bool at_end = false;

// Bytes read but not decoded yet: a regular file's block, or keys typed
// around a cursor report.
unsigned char raw[raw_capacity];
std::size_t raw_head = 0;
std::size_t raw_tail = 0;

QueuedKey queue[queue_capacity];
int queue_head = 0;
int queue_count = 0;

// Bytes the descriptor said it holds that have not been read since: reads
// of them cannot block.
int known_waiting = 0;
void (*before_block)() = nullptr;

std::int64_t fed = 0;         // bytes handed to the decoder
std::int64_t read_total = 0;  // bytes read from the descriptor
std::atomic<std::int64_t> taken_end{0};
std::atomic<bool> given_back{false};
// Where a regular file stood when the script began; the give-back sets the
// offset from here, so a signal between a read and its count loses nothing.
off_t file_start = 0;

std::int64_t now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t deadline_ms = 0;

void push_key(int code, std::int64_t end)
{
    queue[(queue_head + queue_count) % queue_capacity] = {code, end};
    ++queue_count;
}

void take_codes(const KeyCodes& codes, std::int64_t before, std::int64_t after)
{
    for (int i = 0; i < codes.count; ++i) {
        push_key(codes.codes[i], i < codes.earlier ? before : after);
    }
}

void feed(unsigned char byte)
{
    std::int64_t before = fed++;
    bool held_cr = key_decoder_after_carriage_return(decoder);
    KeyCodes codes = key_decoder_feed(decoder, byte);
    take_codes(codes, before, fed);
    // The LF of a CR LF belongs to the Enter already taken.
    if (held_cr && codes.count == 0 && queue_count == 0 && taken_end.load() == before) {
        taken_end.store(fed);
    }
    if (key_decoder_holding(decoder)) {
        deadline_ms = now_ms() + escape_timeout_ms;
    }
}

void finish_sequence()
{
    take_codes(key_decoder_finish(decoder), fed, fed);
}

void make_room()
{
    if (raw_head == raw_tail) {
        raw_head = raw_tail = 0;
    } else if (raw_tail == raw_capacity && raw_head > 0) {
        std::memmove(raw, raw + raw_head, raw_tail - raw_head);
        raw_tail -= raw_head;
        raw_head = 0;
    }
}

// Waits for input: 1 when a read will not block (bytes, end of input or an
// error for the read to report), 0 at the timeout, key_interrupted on a
// signal.
int wait_readable(int timeout_ms)
{
    if (timeout_ms != 0 && before_block != nullptr) {
        before_block();
    }
    pollfd p{input_fd, POLLIN, 0};
    int n = poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) {
        return key_interrupted;
    }
    // A wait that fails cannot be waited out: no key can come any more.
    if (n < 0) {
        at_end = true;
        return 1;
    }
    return n > 0 ? 1 : 0;
}

// Bytes that can be read now, or -1 when the descriptor cannot tell.
int bytes_available()
{
    if (known_waiting > 0) {
        return known_waiting;
    }
    int count = 0;
    if (regular_file || ioctl(input_fd, FIONREAD, &count) != 0) {
        return -1;
    }
    return count;
}

// Reads more bytes into raw: a block from a regular file, else one byte,
// so that nothing past the key being decoded leaves the terminal or pipe.
// 1 when bytes came, 0 at end of input, key_interrupted on a signal.
int read_more()
{
    make_room();
    std::size_t room = raw_capacity - raw_tail;
    if (room == 0) {
        return 1;
    }
    std::size_t want = regular_file ? room : 1;
    // Only a read that would block lets the output waiting for it out; a
    // script's next key is mostly in the pipe already.
    if (!regular_file && before_block != nullptr && known_waiting == 0) {
        int count = bytes_available();
        if (count > 0) {
            known_waiting = count;
        } else {
            before_block();
        }
    }
    for (;;) {
        ssize_t n = read(input_fd, raw + raw_tail, want);
        if (n > 0) {
            raw_tail += static_cast<std::size_t>(n);
            read_total += n;
            known_waiting = std::max(known_waiting - static_cast<int>(n), 0);
            return 1;
        }
        if (n < 0 && errno == EINTR) {
            return key_interrupted;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_readable(-1) == key_interrupted) {
                return key_interrupted;
            }
            if (at_end) {
                return 0;
            }
            continue;
        }
        // 0, EIO (a hung-up terminal) and every other failure: no key can
        // come any more.
        at_end = true;
        return 0;
    }
}

// Decodes until a key is queued. 1 when one is (or, without blocking, will
// surely come), 0 when none is and, blocking, none ever will;
// key_interrupted on a signal.
int fill(bool block)
{
    while (queue_count == 0) {
        if (raw_head < raw_tail) {
            feed(raw[raw_head++]);
            continue;
        }
        if (at_end) {
            if (!key_decoder_holding(decoder)) {
                return 0;
            }
            finish_sequence();
            continue;
        }
        bool holding = key_decoder_holding(decoder);
        // A terminal or a pipe may send the rest of a sequence a moment
        // later, or never: a lone Esc takes effect after the same short time
        // from both. A regular file has its next byte at once, or its end.
        if (holding && !regular_file) {
            if (!block) {
                return 1;
            }
            // Bytes already waiting decide at once, with nothing let out
            // for a wait that does not come.
            std::int64_t left = deadline_ms - now_ms();
            int ready = bytes_available() > 0 ? 1 : left > 0 ? wait_readable(static_cast<int>(left)) : 0;
            if (ready == key_interrupted) {
                return ready;
            }
            if (ready == 0) {
                finish_sequence();
                continue;
            }
        } else if (!block) {
            if (holding) {
                return 1;
            }
            int available = bytes_available();
            if (available == 0) {
                return 0;
            }
            // Every byte gives a key but the LF of a CR LF; read only that
            // one to know, or when the descriptor cannot count its bytes.
            if (available > 0 && !key_decoder_after_carriage_return(decoder)) {
                return 1;
            }
            if (available < 0 && wait_readable(0) != 1) {
                return 0;
            }
        }
        int got = read_more();
        if (got == key_interrupted) {
            return got;
        }
    }
    return 1;
}

}  // namespace

void key_input_open(int fd, KeySource source, int erase_byte)
{
    input_fd = fd;
    decoder = key_decoder_make(source, erase_byte);
    at_end = false;
    raw_head = raw_tail = 0;
    queue_head = queue_count = 0;
    fed = read_total = 0;
    known_waiting = 0;
    before_block = nullptr;
    taken_end.store(0);
    given_back.store(false);
    struct stat info {};
    regular_file = source == KeySource::script && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular_file) {
        file_start = lseek(fd, 0, SEEK_CUR);
        regular_file = file_start >= 0;
    }
}

int key_input_read()
{
    int got = fill(true);
    if (got == key_interrupted) {
        return got;
    }
    if (queue_count == 0) {
        return console_end_of_input;
    }
    QueuedKey key = queue[queue_head];
    queue_head = (queue_head + 1) % queue_capacity;
    --queue_count;
    taken_end.store(key.end);
    return key.code;
}

bool key_input_waiting()
{
    return queue_count > 0 || fill(false) == 1;
}

int key_input_wait()
{
    // Waiting reads nothing that the program might leave unread: a key's
    // bytes stay in the pipe or the terminal until it is read.
    for (;;) {
        if (fill(false) == 1) {
            return 1;
        }
        if (at_end) {
            return 0;
        }
        int ready = wait_readable(-1);
        if (ready == key_interrupted) {
            return ready;
        }
        // Readable with no byte to count is the end of input (or a
        // descriptor that cannot count); a read tells which.
        if (bytes_available() <= 0 && read_more() == key_interrupted) {
            return key_interrupted;
        }
    }
}

void key_input_before_block(void (*hook)())
{
    before_block = hook;
}

bool key_input_bytes_waiting()
{
    return queue_count > 0 || raw_head < raw_tail || key_decoder_holding(decoder) || wait_readable(0) == 1;
}

bool key_input_idle()
{
    return queue_count == 0 && raw_head == raw_tail && !key_decoder_holding(decoder);
}

bool key_input_take_cursor_report(int timeout_ms, int& row, int& column)
{
    std::int64_t deadline = now_ms() + timeout_ms;
    while (!at_end) {
        std::int64_t left = deadline - now_ms();
        if (left <= 0) {
            return false;
        }
        int ready = wait_readable(static_cast<int>(left));
        if (ready == key_interrupted) {
            continue;
        }
        if (ready == 0) {
            return false;
        }
        make_room();
        if (raw_tail == raw_capacity) {
            return false;
        }
        std::size_t last = raw_tail;
        if (read_more() != 1 || raw_tail == last) {
            continue;
        }
        if (raw[last] != 'R') {
            continue;
        }
        CursorReport report = find_cursor_report(raw + raw_head, raw_tail - raw_head);
        if (!report.found) {
            continue;
        }
        std::size_t start = raw_head + report.start;
        std::memmove(raw + start, raw + start + report.length, raw_tail - start - report.length);
        raw_tail -= report.length;
        row = report.row;
        column = report.column;
        return true;
    }
    return false;
}

void key_input_give_back()
{
    if (!regular_file || given_back.exchange(true)) {
        return;
    }
    // The LF of a CR LF joins its Enter only once the next key is read, as
    // from a pipe, so both leave the same bytes for the next reader.
    lseek(input_fd, file_start + static_cast<off_t>(taken_end.load()), SEEK_SET);
}
