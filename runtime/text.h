// Text: the runtime's one text value. An owned, zero-terminated buffer of
// 8-bit characters and the number of characters it can hold.
//
// Joining and cutting go through one shared scratch area of fixed size,
// which sets the runtime's limits: 256 characters for a joined text and 257
// for a cut-out piece. The capacity, not the length, decides how much a join
// may take: a text shortened inside its buffer lets fewer characters in.
#pragma once

#include <cstdint>

class Text {
public:
    // The empty text, capacity 0.
    Text();
    // The given zero-terminated characters; capacity = their count.
    explicit Text(const char* chars);
    // A new buffer holding the source's characters; capacity = their count,
    // not the source's capacity.
    Text(const Text& source);
    // Takes the source's buffer over; the source may then only be destroyed
    // or assigned to.
    Text(Text&& source) noexcept;
    Text& operator=(Text&& source) noexcept;
    // Assignment that keeps the target's buffer is text_assign.
    Text& operator=(const Text&) = delete;
    ~Text();

    // Read access to the zero-terminated characters.
    const char* chars() const { return buffer_; }
    std::int16_t capacity() const { return capacity_; }

private:
    friend void text_assign(Text& target, const char* source);

    char* buffer_;
    std::int16_t capacity_;
};

inline constexpr int text_join_limit = 256;
inline constexpr int text_slice_limit = 257;

// Where text_join and text_slice assemble their results; valid until the
// next call of either.
extern char text_scratch[text_slice_limit + 1];

// The target holds the source's characters: in its own buffer when its
// capacity suffices (the capacity then stays), else in a new one.
void text_assign(Text& target, const char* source);
void text_assign(Text& target, const Text& source);

std::int16_t text_length(const Text& text);

// A new Text: first's characters followed by those of second, at most 256,
// counting first's capacity rather than its length.
Text text_join(const Text& first, const char* second);
Text text_join(const Text& first, const Text& second);

// The characters from first to last inclusive (at most 257) in text_scratch.
// The caller guarantees 0 <= first < length and last >= first.
const char* text_slice(const Text& text, std::int16_t first, std::int16_t last);

// A new Text of the characters from first to last inclusive, or the empty
// text when the range lies outside the text.
Text text_mid(const Text& text, std::int16_t first, std::int16_t last);

// 1 when identical byte for byte, else 0.
// Kept as one of the runtime's text operations; only the tests call it.
std::int16_t text_equals(const Text& text, const char* chars);
// 0 when identical, else the first differing pair of bytes (unsigned)
// subtracted, the text's minus the other's; the terminator counts as 0.
std::int16_t text_compare(const Text& text, const char* chars);
