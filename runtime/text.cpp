#include "runtime/text.h"

#include <cstdlib>
#include <cstring>

char text_scratch[text_slice_limit + 1];

namespace {

// The capacity is a 16-bit count, so no Text holds more than this many
// characters: longer sources are cut here rather than wrap the count.
constexpr int text_length_cap = 32767;

// The count of characters in front of the terminator, at most `limit`.
// A moved-from Text has no buffer and counts as empty.
int bounded_length(const char* chars, int limit)
{
    if (chars == nullptr) {
        return 0;
    }
    // strnlen reads no further than the terminator or the limit.
    return limit > 0 ? static_cast<int>(strnlen(chars, static_cast<std::size_t>(limit))) : 0;
}

// A buffer for `count` characters and a terminator. The runtime has nothing
// to fall back on without memory, so it stops rather than run on with a
// null buffer.
char* allocate_chars(int count)
{
    void* memory = std::malloc(static_cast<std::size_t>(count) + 1);
    if (memory == nullptr) {
        std::abort();
    }
    return static_cast<char*>(memory);
}

// A new buffer holding the first `count` of chars, zero-terminated.
char* duplicate_chars(const char* chars, int count)
{
    char* buffer = allocate_chars(count);
    if (count > 0) {
        std::memcpy(buffer, chars, static_cast<std::size_t>(count));
    }
    buffer[count] = '\0';
    return buffer;
}

}  // namespace

Text::Text() : buffer_(duplicate_chars("", 0)), capacity_(0) {}

Text::Text(const char* chars)
{
    const int count = bounded_length(chars, text_length_cap);
    buffer_ = duplicate_chars(chars, count);
    capacity_ = static_cast<std::int16_t>(count);
}

Text::Text(const Text& source)
{
    const int count = text_length(source);
    buffer_ = duplicate_chars(source.buffer_, count);
    capacity_ = static_cast<std::int16_t>(count);
}

Text::Text(Text&& source) noexcept : buffer_(source.buffer_), capacity_(source.capacity_)
{
    source.buffer_ = nullptr;
    source.capacity_ = 0;
}

Text& Text::operator=(Text&& source) noexcept
{
    if (this != &source) {
        std::free(buffer_);
        buffer_ = source.buffer_;
        capacity_ = source.capacity_;
        source.buffer_ = nullptr;
        source.capacity_ = 0;
    }
    return *this;
}

Text::~Text()
{
    std::free(buffer_);
}

void text_assign(Text& target, const char* source)
{
    const int count = bounded_length(source, text_length_cap);
    if (target.buffer_ != nullptr && target.capacity_ >= count) {
        // The source may lie inside the target's own buffer.
        if (count > 0) {
            std::memmove(target.buffer_, source, static_cast<std::size_t>(count));
        }
        target.buffer_[count] = '\0';
        return;
    }
    // Copied before the old buffer goes, in case the source lies in it.
    char* buffer = duplicate_chars(source, count);
    std::free(target.buffer_);
    target.buffer_ = buffer;
    target.capacity_ = static_cast<std::int16_t>(count);
}

void text_assign(Text& target, const Text& source)
{
    text_assign(target, source.chars());
}

std::int16_t text_length(const Text& text)
{
    return static_cast<std::int16_t>(bounded_length(text.chars(), text.capacity()));
}

Text text_join(const Text& first, const char* second)
{
    // Assembled apart from text_scratch, since `second` may be the last
    // text_slice still standing there.
    char joined[text_join_limit + 1];
    const int first_length = bounded_length(first.chars(), text_join_limit);
    if (first_length > 0) {
        std::memcpy(joined, first.chars(), static_cast<std::size_t>(first_length));
    }
    // Room is counted from the capacity, not the length.
    const int room = first.capacity() < text_join_limit ? text_join_limit - first.capacity() : 0;
    const int second_length = bounded_length(second, room);
    if (second_length > 0) {
        std::memcpy(joined + first_length, second, static_cast<std::size_t>(second_length));
    }
    const int length = first_length + second_length;
    joined[length] = '\0';
    std::memcpy(text_scratch, joined, static_cast<std::size_t>(length) + 1);
    return Text(text_scratch);
}

Text text_join(const Text& first, const Text& second)
{
    return text_join(first, second.chars());
}

const char* text_slice(const Text& text, std::int16_t first, std::int16_t last)
{
    // Held to the caller's guarantee anyway: outside it the piece is empty.
    const int length = text_length(text);
    int count = 0;
    if (first >= 0 && first < length && last >= first) {
        int span = last - first;
        if (span > text_slice_limit - 1) {
            span = text_slice_limit - 1;
        }
        count = bounded_length(text.chars() + first, span + 1);
        std::memcpy(text_scratch, text.chars() + first, static_cast<std::size_t>(count));
    }
    text_scratch[count] = '\0';
    return text_scratch;
}

Text text_mid(const Text& text, std::int16_t first, std::int16_t last)
{
    if (last < first || first < 0 || first >= text_length(text)) {
        return Text();
    }
    return Text(text_slice(text, first, last));
}

std::int16_t text_equals(const Text& text, const char* chars)
{
    return text_compare(text, chars) == 0 ? 1 : 0;
}

std::int16_t text_compare(const Text& text, const char* chars)
{
    const char* left = text.chars() != nullptr ? text.chars() : "";
    const char* right = chars != nullptr ? chars : "";
    for (;;) {
        const auto a = static_cast<unsigned char>(*left);
        const auto b = static_cast<unsigned char>(*right);
        if (a != b || a == 0) {
            return static_cast<std::int16_t>(a - b);
        }
        ++left;
        ++right;
    }
}
