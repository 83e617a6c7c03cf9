#include "platform/key_decoding/key_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/key_decoding/key_queue.h"

namespace {

constexpr std::size_t raw_capacity = 4096;

// Everything the key reader keeps, in one process-wide instance.
//
// A signal handler (an ending signal or a fault, through the console's
// give-back) touches only what key_reader_give_back reads. source is set by
// key_reader_open before the console installs its handlers and never
// changes after, so the handler reads settled values; taken_end and
// given_back are atomics, so it reads the last key's end whole and gives
// the file back once only. Everything else belongs to the program's thread
// alone.
struct KeyReader {
    ByteSource source{};
    KeyDecoder decoder = key_decoder_make(KeySource::script, -1);
    bool at_end = false;

    // Bytes read but not decoded yet: a regular file's block, or keys typed
    // around a cursor report.
    unsigned char raw[raw_capacity] = {};
    std::size_t raw_head = 0;
    std::size_t raw_tail = 0;

    KeyQueue queue;

    // Bytes the source said it holds that have not been read since: reads
    // of them cannot block.
    int known_waiting = 0;
    void (*before_block)() = nullptr;
    // When a sequence being decoded is taken as complete without more bytes.
    std::int64_t deadline_ms = 0;

    std::int64_t fed = 0;  // bytes handed to the decoder
    std::atomic<std::int64_t> taken_end{0};
    std::atomic<bool> given_back{false};
};

KeyReader input;

static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void take_codes(const KeyCodes& codes, std::int64_t before, std::int64_t after)
{
    for (int i = 0; i < codes.count; ++i) {
        key_queue_push(input.queue, codes.codes[i], i < codes.earlier ? before : after);
    }
}

void feed(unsigned char byte)
{
    const std::int64_t before = input.fed++;
    const bool held_cr = key_decoder_after_carriage_return(input.decoder);
    const KeyCodes codes = key_decoder_feed(input.decoder, byte);
    take_codes(codes, before, input.fed);
    // The LF of a CR LF belongs to the Enter already taken.
    if (held_cr && codes.count == 0 && key_queue_empty(input.queue) && input.taken_end.load() == before) {
        input.taken_end.store(input.fed);
    }
    if (key_decoder_holding(input.decoder)) {
        input.deadline_ms = input.source.now_ms() + key_decoder_escape_timeout_ms;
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
// error for the read to report), 0 at the timeout, key_reader_interrupted
// on a signal.
int wait_readable(int timeout_ms)
{
    SourceWait ready = input.source.wait(0);
    // Only a wait that would really block lets the output waiting for it
    // out: a pipe whose writer has closed is at its end, and nobody is
    // there to see a half row.
    if (ready == SourceWait::timed_out && timeout_ms != 0) {
        if (input.before_block != nullptr) {
            input.before_block();
        }
        ready = input.source.wait(timeout_ms);
    }
    if (ready == SourceWait::interrupted) {
        return key_reader_interrupted;
    }
    return ready == SourceWait::ready ? 1 : 0;
}

// Bytes that can be read now, or -1 when the source cannot tell.
int bytes_available()
{
    if (input.known_waiting > 0) {
        return input.known_waiting;
    }
    return input.source.regular_file ? -1 : input.source.available();
}

// The next byte as the source sees it without taking it, or -1.
int peek_next()
{
    return input.source.peek != nullptr ? input.source.peek() : -1;
}

// Reads more bytes into raw: a block from a regular file or a peeked pipe,
// else one byte, so that nothing past the key being decoded leaves the
// terminal or pipe.
// 1 when bytes came, 0 at end of input, key_reader_interrupted on a signal.
int read_more()
{
    make_room();
    const std::size_t room = raw_capacity - input.raw_tail;
    if (room == 0) {
        return 1;
    }
    // A source whose reads only copy gives a block too: what is read past
    // the keys taken stays in its input all the same.
    const std::size_t want = input.source.regular_file || input.source.take != nullptr ? room : 1;
    // Only a read that would block lets the output waiting for it out; a
    // script's next key is mostly in the pipe already.
    if (!input.source.regular_file && input.before_block != nullptr && input.known_waiting == 0) {
        const int count = bytes_available();
        if (count > 0) {
            input.known_waiting = count;
        } else if (input.source.wait(0) == SourceWait::timed_out) {
            input.before_block();
        }
    }
    const int n = input.source.read(input.raw + input.raw_tail, static_cast<int>(want));
    if (n == source_interrupted) {
        return key_reader_interrupted;
    }
    if (n > 0) {
        input.raw_tail += static_cast<std::size_t>(n);
        input.known_waiting = std::max(input.known_waiting - n, 0);
        return 1;
    }
    // The end, or a failure: no key can come any more.
    input.at_end = true;
    return 0;
}

// The steps of fill say what comes next: a result for fill to give (1, 0
// or key_reader_interrupted), or one of these.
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
    const std::int64_t left = input.deadline_ms - input.source.now_ms();
    const int ready = bytes_available() > 0 ? 1 : left > 0 ? wait_readable(static_cast<int>(left)) : 0;
    if (ready == key_reader_interrupted) {
        return ready;
    }
    if (ready == 0) {
        finish_sequence();
        return decode_next;
    }
    return read_next;
}

// A byte is waiting that will give a key, as far as the source can see it
// without taking it: after a CR every byte but its LF standing alone.
bool seen_byte_gives_key(int available, int next)
{
    return !key_decoder_after_carriage_return(input.decoder) || next != '\n' || available > 1;
}

// The source sees that the input ends after the count bytes waiting: a
// CR LF's LF there is the last byte, as at the end of a file.
bool ends_after(int count)
{
    return input.source.ends_after != nullptr && input.source.ends_after(count);
}

// Without blocking: whether a key will surely come from what is waiting.
int step_without_blocking(bool holding)
{
    if (holding) {
        return 1;
    }
    const int available = bytes_available();
    if (available == 0) {
        return 0;
    }
    if (available < 0 && wait_readable(0) != 1) {
        return 0;
    }
    // Every byte gives a key but the LF of a CR LF and a late cursor
    // report; a source that can look tells them apart unread, any other
    // reads only those to know, or when it cannot count its bytes.
    const bool after_cr = key_decoder_after_carriage_return(input.decoder);
    const int next = after_cr ? peek_next() : -1;
    if (next >= 0) {
        if (seen_byte_gives_key(available, next)) {
            return 1;
        }
        // An LF that ends the input joins its Enter now.
        return ends_after(available) ? read_next : 0;
    }
    if (available > 0 && !after_cr && !key_decoder_late_report_due(input.decoder)) {
        return 1;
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
    const bool holding = key_decoder_holding(input.decoder);
    // A regular file has its next byte at once, or its end. A sequence that
    // may be a late cursor report gives no key: its rest decides, even
    // without blocking.
    if (holding && !input.source.regular_file) {
        return step_in_sequence(block || key_decoder_late_report_due(input.decoder));
    }
    if (!block) {
        return step_without_blocking(holding);
    }
    return read_next;
}

// Decodes until a key is queued. 1 when one is (or, without blocking, will
// surely come), 0 when none is and, blocking, none ever will;
// key_reader_interrupted on a signal.
int fill(bool block)
{
    while (key_queue_empty(input.queue)) {
        const int step = next_step(block);
        if (step == read_next) {
            if (read_more() == key_reader_interrupted) {
                return key_reader_interrupted;
            }
        } else if (step != decode_next) {
            return step;
        }
    }
    return 1;
}

// After a script's CR the next byte may be its LF, which only the next key
// read takes; a wait counts any byte there as a key, reading none of a pipe
// and feeding none to the decoder. A source that sees the byte and finds
// it the LF, alone, has it read and decoded instead, and the wait goes on
// (decode_next). 1 when a byte is there, 0 when none is yet (or ever, at
// the end), key_reader_interrupted on a signal.
int byte_after_carriage_return()
{
    if (input.raw_head < input.raw_tail) {
        // A peeked pipe's block may end in the LF alone, which is the
        // Enter's unless the input ends there, as a file's does.
        const bool lone_lf = input.source.take != nullptr && input.raw[input.raw_head] == '\n' &&
                             input.raw_tail - input.raw_head == 1 && bytes_available() == 0 && !ends_after(0);
        if (!lone_lf) {
            return 1;
        }
        feed(input.raw[input.raw_head++]);
        return decode_next;
    }
    if (input.at_end) {
        return 0;
    }
    // A file's block read now is given back with the rest.
    if (input.source.regular_file) {
        return read_more();
    }
    const int count = bytes_available();
    if (count == 0 || (count < 0 && wait_readable(0) != 1)) {
        return 0;
    }
    const int next = peek_next();
    // An LF that ends the input is the key, left unread, as a file's is.
    if (next < 0 || seen_byte_gives_key(count, next) || ends_after(count)) {
        return 1;
    }
    const int got = read_more();
    if (got != 1) {
        return got;
    }
    feed(input.raw[input.raw_head++]);
    return decode_next;
}

}  // namespace

void key_reader_open(const ByteSource& source, KeySource kind, int erase_byte)
{
    input.source = source;
    input.decoder = key_decoder_make(kind, erase_byte);
    input.at_end = false;
    input.raw_head = input.raw_tail = 0;
    key_queue_clear(input.queue);
    input.fed = 0;
    input.known_waiting = 0;
    input.before_block = nullptr;
    input.deadline_ms = 0;
    input.taken_end.store(0);
    input.given_back.store(false);
}

int key_reader_read()
{
    const int got = fill(true);
    if (got == key_reader_interrupted) {
        return got;
    }
    if (key_queue_empty(input.queue)) {
        return console_end_of_input;
    }
    const QueuedKey key = key_queue_take(input.queue);
    input.taken_end.store(key.end);
    return key.code;
}

bool key_reader_waiting()
{
    return !key_queue_empty(input.queue) || fill(false) == 1;
}

int key_reader_wait()
{
    // Waiting reads nothing that the program might leave unread: a key's
    // bytes stay in the pipe or the terminal until it is read.
    for (;;) {
        const bool after_cr = key_queue_empty(input.queue) && key_decoder_after_carriage_return(input.decoder);
        const int got = after_cr ? byte_after_carriage_return() : fill(false);
        if (got == 1 || got == key_reader_interrupted) {
            return got;
        }
        if (got == decode_next) {
            continue;
        }
        if (input.at_end) {
            return 0;
        }
        const int ready = wait_readable(-1);
        if (ready == key_reader_interrupted) {
            return ready;
        }
        // Readable with no byte to count is the end of input (or a source
        // that cannot count); a read tells which.
        if (bytes_available() <= 0 && read_more() == key_reader_interrupted) {
            return key_reader_interrupted;
        }
    }
}

void key_reader_before_block(void (*hook)())
{
    input.before_block = hook;
}

bool key_reader_bytes_waiting()
{
    return !key_queue_empty(input.queue) || input.raw_head < input.raw_tail || key_decoder_holding(input.decoder) ||
           wait_readable(0) == 1;
}

bool key_reader_idle()
{
    return key_queue_empty(input.queue) && input.raw_head == input.raw_tail && !key_decoder_holding(input.decoder);
}

bool key_reader_pick(int timeout_ms, BytesFound (*find)(const unsigned char* bytes, std::size_t count, void* context),
                     void* context)
{
    const std::int64_t deadline = input.source.now_ms() + timeout_ms;
    while (!input.at_end) {
        const std::int64_t left = deadline - input.source.now_ms();
        if (left <= 0) {
            return false;
        }
        const int ready = wait_readable(static_cast<int>(left));
        if (ready == key_reader_interrupted) {
            continue;
        }
        if (ready == 0) {
            return false;
        }
        make_room();
        if (input.raw_tail == raw_capacity) {
            return false;
        }
        const std::size_t last = input.raw_tail;
        if (read_more() != 1 || input.raw_tail == last) {
            continue;
        }
        const BytesFound span = find(input.raw + input.raw_head, input.raw_tail - input.raw_head, context);
        if (span.length == 0) {
            continue;
        }
        const std::size_t start = input.raw_head + span.start;
        std::memmove(input.raw + start, input.raw + start + span.length, input.raw_tail - start - span.length);
        input.raw_tail -= span.length;
        return true;
    }
    return false;
}

void key_reader_expect_late_report()
{
    key_decoder_expect_late_report(input.decoder);
}

void key_reader_give_back()
{
    if (input.source.take != nullptr) {
        input.source.take(input.taken_end.load());
        return;
    }
    if (!input.source.regular_file || input.given_back.exchange(true)) {
        return;
    }
    // The LF of a CR LF joins its Enter only once the next key is read, as
    // from a pipe, so both leave the same bytes for the next reader.
    input.source.set_offset(input.taken_end.load());
}

void key_reader_take_keys()
{
    if (input.source.take != nullptr) {
        input.source.take(input.taken_end.load());
    }
}
