#include "platform/terminal/key_input.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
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
// One step of the decoder's codes; fill decodes only into an empty queue.
constexpr int queue_capacity = static_cast<int>(std::size(KeyCodes{}.codes));

// Everything the keyboard input keeps, in one process-wide instance.
//
// A signal handler (an ending signal or a fault, through the signal guard's
// give-back) touches only what key_input_give_back reads. fd, regular_file
// and file_start are set by key_input_open before the guard installs its
// handlers and never change after, so the handler reads settled values;
// taken_end and given_back are atomics, so it reads the last key's end
// whole and gives the file back once only. Everything else belongs to the
// program's thread alone.
struct KeyInput {
    int fd = 0;
    bool regular_file = false;
    KeyDecoder decoder = key_decoder_make(KeySource::script, -1);
    bool at_end = false;

    // Bytes read but not decoded yet: a regular file's block, or keys typed
    // around a cursor report.
    unsigned char raw[raw_capacity] = {};
    std::size_t raw_head = 0;
    std::size_t raw_tail = 0;

    QueuedKey queue[queue_capacity] = {};
    int queue_head = 0;
    int queue_count = 0;

    // Bytes the descriptor said it holds that have not been read since:
    // reads of them cannot block.
    int known_waiting = 0;
    void (*before_block)() = nullptr;
    // When a sequence being decoded is taken as complete without more bytes.
    std::int64_t deadline_ms = 0;

    std::int64_t fed = 0;  // bytes handed to the decoder
    std::atomic<std::int64_t> taken_end{0};
    std::atomic<bool> given_back{false};
    // Where a regular file stood when the script began; the give-back sets
    // the offset from here, so a signal between a read and its count loses
    // nothing.
    off_t file_start = 0;
};

KeyInput input;

std::int64_t now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void push_key(int code, std::int64_t end)
{
    input.queue[(input.queue_head + input.queue_count) % queue_capacity] = {code, end};
    ++input.queue_count;
}

void take_codes(const KeyCodes& codes, std::int64_t before, std::int64_t after)
{
    for (int i = 0; i < codes.count; ++i) {
        push_key(codes.codes[i], i < codes.earlier ? before : after);
    }
}

void feed(unsigned char byte)
{
    std::int64_t before = input.fed++;
    bool held_cr = key_decoder_after_carriage_return(input.decoder);
    KeyCodes codes = key_decoder_feed(input.decoder, byte);
    take_codes(codes, before, input.fed);
    // The LF of a CR LF belongs to the Enter already taken.
    if (held_cr && codes.count == 0 && input.queue_count == 0 && input.taken_end.load() == before) {
        input.taken_end.store(input.fed);
    }
    if (key_decoder_holding(input.decoder)) {
        input.deadline_ms = now_ms() + escape_timeout_ms;
    }
}

void finish_sequence()
{
    take_codes(key_decoder_finish(input.decoder), input.fed, input.fed);
}

void make_room()
{
    if (input.raw_head == input.raw_tail) {
        input.raw_head = input.raw_tail = 0;
    } else if (input.raw_tail == raw_capacity && input.raw_head > 0) {
        std::memmove(input.raw, input.raw + input.raw_head, input.raw_tail - input.raw_head);
        input.raw_tail -= input.raw_head;
        input.raw_head = 0;
    }
}

// Waits for input: 1 when a read will not block (bytes, end of input or an
// error for the read to report), 0 at the timeout, key_interrupted on a
// signal.
int wait_readable(int timeout_ms)
{
    pollfd p{input.fd, POLLIN, 0};
    int n = poll(&p, 1, 0);
    // Only a wait that would really block lets the output waiting for it
    // out: a pipe whose writer has closed is at its end, and nobody is
    // there to see a half row.
    if (n == 0 && timeout_ms != 0) {
        if (input.before_block != nullptr) {
            input.before_block();
        }
        n = poll(&p, 1, timeout_ms);
    }
    if (n < 0 && errno == EINTR) {
        return key_interrupted;
    }
    // A wait that fails cannot be waited out: no key can come any more.
    if (n < 0) {
        input.at_end = true;
        return 1;
    }
    return n > 0 ? 1 : 0;
}

// Bytes that can be read now, or -1 when the descriptor cannot tell.
int bytes_available()
{
    if (input.known_waiting > 0) {
        return input.known_waiting;
    }
    int count = 0;
    if (input.regular_file || ioctl(input.fd, FIONREAD, &count) != 0) {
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
    std::size_t room = raw_capacity - input.raw_tail;
    if (room == 0) {
        return 1;
    }
    std::size_t want = input.regular_file ? room : 1;
    // Only a read that would block lets the output waiting for it out; a
    // script's next key is mostly in the pipe already.
    if (!input.regular_file && input.before_block != nullptr && input.known_waiting == 0) {
        int count = bytes_available();
        if (count > 0) {
            input.known_waiting = count;
        } else if (wait_readable(0) == 0) {
            input.before_block();
        }
    }
    for (;;) {
        ssize_t n = read(input.fd, input.raw + input.raw_tail, want);
        if (n > 0) {
            input.raw_tail += static_cast<std::size_t>(n);
            input.known_waiting = std::max(input.known_waiting - static_cast<int>(n), 0);
            return 1;
        }
        if (n < 0 && errno == EINTR) {
            return key_interrupted;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_readable(-1) == key_interrupted) {
                return key_interrupted;
            }
            if (input.at_end) {
                return 0;
            }
            continue;
        }
        // 0, EIO (a hung-up terminal) and every other failure: no key can
        // come any more.
        input.at_end = true;
        return 0;
    }
}

// The steps of fill say what comes next: a result for fill to give (1, 0
// or key_interrupted), or one of these.
constexpr int decode_next = 2;  // decode what is held now
constexpr int read_next = 3;    // read more bytes first

// At the end of input a sequence held is complete as it stands.
int step_at_end()
{
    if (!key_decoder_holding(input.decoder)) {
        return 0;
    }
    finish_sequence();
    return decode_next;
}

// A terminal or a pipe may send the rest of a sequence a moment later, or
// never: a lone Esc takes effect after the same short time from both.
int step_in_sequence(bool block)
{
    if (!block) {
        return 1;
    }
    // Bytes already waiting decide at once, with nothing let out for a wait
    // that does not come.
    std::int64_t left = input.deadline_ms - now_ms();
    int ready = bytes_available() > 0 ? 1 : left > 0 ? wait_readable(static_cast<int>(left)) : 0;
    if (ready == key_interrupted) {
        return ready;
    }
    if (ready == 0) {
        finish_sequence();
        return decode_next;
    }
    return read_next;
}

// Without blocking: whether a key will surely come from what is waiting.
int step_without_blocking(bool holding)
{
    if (holding) {
        return 1;
    }
    int available = bytes_available();
    if (available == 0) {
        return 0;
    }
    // Every byte gives a key but the LF of a CR LF and a late cursor
    // report; read only those to know, or when the descriptor cannot count
    // its bytes.
    if (available > 0 && !key_decoder_after_carriage_return(input.decoder) &&
        !key_decoder_late_report_due(input.decoder)) {
        return 1;
    }
    if (available < 0 && wait_readable(0) != 1) {
        return 0;
    }
    return read_next;
}

int next_step(bool block)
{
    if (input.raw_head < input.raw_tail) {
        feed(input.raw[input.raw_head++]);
        return decode_next;
    }
    if (input.at_end) {
        return step_at_end();
    }
    bool holding = key_decoder_holding(input.decoder);
    // A regular file has its next byte at once, or its end. A sequence that
    // may be a late cursor report gives no key: its rest decides, even
    // without blocking.
    if (holding && !input.regular_file) {
        return step_in_sequence(block || key_decoder_late_report_due(input.decoder));
    }
    if (!block) {
        return step_without_blocking(holding);
    }
    return read_next;
}

// Decodes until a key is queued. 1 when one is (or, without blocking, will
// surely come), 0 when none is and, blocking, none ever will;
// key_interrupted on a signal.
int fill(bool block)
{
    while (input.queue_count == 0) {
        const int step = next_step(block);
        if (step == read_next) {
            if (read_more() == key_interrupted) {
                return key_interrupted;
            }
        } else if (step != decode_next) {
            return step;
        }
    }
    return 1;
}

// After a script's CR the next byte may be its LF, which only the next key
// read takes; a wait counts any byte there as a key, reading none of a pipe
// and feeding none to the decoder. 1 when a byte is there, 0 when none is
// yet (or ever, at the end), key_interrupted on a signal.
int byte_after_carriage_return()
{
    if (input.raw_head < input.raw_tail) {
        return 1;
    }
    if (input.at_end) {
        return 0;
    }
    // A file's block read now is given back with the rest.
    if (input.regular_file) {
        return read_more();
    }
    int count = bytes_available();
    return count > 0 || (count < 0 && wait_readable(0) == 1) ? 1 : 0;
}

// The answer to a cursor query did not come in its time: it may still
// come, and is then dropped whole instead of typed.
bool unanswered()
{
    key_decoder_expect_late_report(input.decoder);
    return false;
}

}  // namespace

void key_input_open(int fd, KeySource source, int erase_byte)
{
    input.fd = fd;
    input.decoder = key_decoder_make(source, erase_byte);
    input.at_end = false;
    input.raw_head = input.raw_tail = 0;
    input.queue_head = input.queue_count = 0;
    input.fed = 0;
    input.known_waiting = 0;
    input.before_block = nullptr;
    input.taken_end.store(0);
    input.given_back.store(false);
    struct stat info {};
    input.regular_file = source == KeySource::script && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (input.regular_file) {
        input.file_start = lseek(fd, 0, SEEK_CUR);
        input.regular_file = input.file_start >= 0;
    }
}

int key_input_read()
{
    int got = fill(true);
    if (got == key_interrupted) {
        return got;
    }
    if (input.queue_count == 0) {
        return console_end_of_input;
    }
    QueuedKey key = input.queue[input.queue_head];
    input.queue_head = (input.queue_head + 1) % queue_capacity;
    --input.queue_count;
    input.taken_end.store(key.end);
    return key.code;
}

bool key_input_waiting()
{
    return input.queue_count > 0 || fill(false) == 1;
}

int key_input_wait()
{
    // Waiting reads nothing that the program might leave unread: a key's
    // bytes stay in the pipe or the terminal until it is read.
    for (;;) {
        const bool after_cr = input.queue_count == 0 && key_decoder_after_carriage_return(input.decoder);
        const int got = after_cr ? byte_after_carriage_return() : fill(false);
        if (got == 1 || got == key_interrupted) {
            return got;
        }
        if (input.at_end) {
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
    input.before_block = hook;
}

bool key_input_bytes_waiting()
{
    return input.queue_count > 0 || input.raw_head < input.raw_tail || key_decoder_holding(input.decoder) ||
           wait_readable(0) == 1;
}

bool key_input_idle()
{
    return input.queue_count == 0 && input.raw_head == input.raw_tail && !key_decoder_holding(input.decoder);
}

bool key_input_take_cursor_report(int timeout_ms, int& row, int& column)
{
    std::int64_t deadline = now_ms() + timeout_ms;
    while (!input.at_end) {
        std::int64_t left = deadline - now_ms();
        if (left <= 0) {
            return unanswered();
        }
        int ready = wait_readable(static_cast<int>(left));
        if (ready == key_interrupted) {
            continue;
        }
        if (ready == 0) {
            return unanswered();
        }
        make_room();
        if (input.raw_tail == raw_capacity) {
            return unanswered();
        }
        std::size_t last = input.raw_tail;
        if (read_more() != 1 || input.raw_tail == last) {
            continue;
        }
        if (input.raw[last] != 'R') {
            continue;
        }
        CursorReport report = find_cursor_report(input.raw + input.raw_head, input.raw_tail - input.raw_head);
        if (!report.found) {
            continue;
        }
        std::size_t start = input.raw_head + report.start;
        std::memmove(input.raw + start, input.raw + start + report.length, input.raw_tail - start - report.length);
        input.raw_tail -= report.length;
        row = report.row;
        column = report.column;
        return true;
    }
    return unanswered();
}

void key_input_give_back()
{
    if (!input.regular_file || input.given_back.exchange(true)) {
        return;
    }
    // The LF of a CR LF joins its Enter only once the next key is read, as
    // from a pipe, so both leave the same bytes for the next reader.
    lseek(input.fd, input.file_start + static_cast<off_t>(input.taken_end.load()), SEEK_SET);
}
