/*
 * Checks how a Text takes, keeps and gives up its characters, looking at capacity and text length
 * apart, since some rules count the one and some the other. Two helpers supply inputs: a buffer
 * larger than the text in it, and a string in which a wrong offset shows. The tests put the limits
 * of 256, 257 and 32767 characters to the trial at or past their edges. Case tables run in loops
 * under a trace, so a failure names its case.
 */
#include "runtime/text.h"

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

// A Text of the given capacity that holds only `held`, made the way the
// runtime shortens a text: text_assign into its own, larger buffer.
Text shortened(int capacity, const std::string& held)
{
    // The filler sets the capacity, as a Text is sized to the characters it is made from: for 6 it
    // starts as "zzzzzz". A longer held would bring a new buffer and another capacity.
    Text text(std::string(static_cast<std::size_t>(capacity), 'z').c_str());
    text_assign(text, held.c_str());
    // Returning the local moves it or builds it in place, so the larger buffer survives; a copy
    // would be sized to held alone.
    return text;
}

// Position i holds i modulo 10, so digits(12) is "012345678901". A shorter result is a prefix of a
// longer one, which the expected strings rely on.
std::string digits(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += static_cast<char>('0' + i % 10);
    }
    return s;
}

TEST(TextMaking, CapacityIsTheCountOfTheCharactersMadeFrom)
{
    const Text empty;
    EXPECT_STREQ(empty.chars(), "");
    EXPECT_EQ(empty.capacity(), 0);

    const Text six("abcdef");
    EXPECT_STREQ(six.chars(), "abcdef");
    EXPECT_EQ(six.capacity(), 6);

    // A copy is sized to the text, not to the source's buffer.
    const Text held_two = shortened(6, "ab");
    const Text copy(held_two);  // NOLINT(performance-unnecessary-copy-initialization): the copy is under test
    EXPECT_STREQ(copy.chars(), "ab");
    EXPECT_EQ(copy.capacity(), 2);
    EXPECT_NE(copy.chars(), held_two.chars());
}

TEST(TextMaking, SourcesLongerThanTheSixteenBitCountAreCutToIt)
{
    const std::string long_source(40000, 'q');
    const Text made(long_source.c_str());
    // 40000 does not fit a signed 16-bit count and would wrap to -25536; the count stops at 32767
    // instead.
    EXPECT_EQ(made.capacity(), 32767);
    EXPECT_EQ(text_length(made), 32767);

    Text target;
    text_assign(target, long_source.c_str());
    EXPECT_EQ(target.capacity(), 32767);
    EXPECT_EQ(std::string(target.chars()), std::string(32767, 'q'));
}

TEST(TextMaking, MovedFromTextCanBeAssignedAndDestroyed)
{
    Text source("moved");
    Text taker(std::move(source));
    EXPECT_STREQ(taker.chars(), "moved");
    EXPECT_EQ(taker.capacity(), 5);

    text_assign(source, "");  // assigning is what a moved-from Text allows
    EXPECT_STREQ(source.chars(), "");
    text_assign(source, "again");
    EXPECT_STREQ(source.chars(), "again");

    Text other("x");
    other = std::move(taker);
    EXPECT_STREQ(other.chars(), "moved");
    // The self-move goes through a reference because compilers can warn about a plain one; the
    // text has to survive it.
    Text& same = other;
    other = std::move(same);
    EXPECT_STREQ(other.chars(), "moved");
}

TEST(TextAssign, ReusesTheBufferWhenItsCapacitySuffices)
{
    struct Case {
        const char* initial;
        const char* source;
        std::int16_t capacity;
        bool same_buffer;
    };
    // Each row gives the capacity after the assignment: "xy" into a buffer for 6 leaves 6, while
    // "abcdef" into one for 2 brings a new buffer of exactly 6.
    const Case cases[] = {
        {"abcdef", "xy", 6, true},  {"abcdef", "uvwxyz", 6, true}, {"abcdef", "", 6, true},
        {"ab", "abcdef", 6, false}, {"", "a", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " <- " + c.source);
        Text target(c.initial);
        const char* before = target.chars();
        text_assign(target, c.source);
        EXPECT_STREQ(target.chars(), c.source);
        EXPECT_EQ(target.capacity(), c.capacity);
        EXPECT_EQ(target.chars() == before, c.same_buffer);
    }
}

TEST(TextAssign, FromTheTargetItselfOrAPartOfIt)
{
    Text text("abcdef");
    text_assign(text, text);
    EXPECT_STREQ(text.chars(), "abcdef");

    // Source and destination overlap here: the four characters from index 2 and their terminator
    // move down to index 0, so the copy must not overwrite what it has yet to read.
    text_assign(text, text.chars() + 2);
    EXPECT_STREQ(text.chars(), "cdef");
    EXPECT_EQ(text.capacity(), 6);

    const Text source("kept");
    Text target("t");
    text_assign(target, source);
    EXPECT_STREQ(target.chars(), "kept");
    EXPECT_STREQ(source.chars(), "kept");
}

TEST(TextLength, CountsTheTextNotTheCapacity)
{
    const Text text = shortened(6, "ab");
    EXPECT_EQ(text.capacity(), 6);
    EXPECT_EQ(text_length(text), 2);
    EXPECT_EQ(text_length(Text()), 0);
}

TEST(TextJoin, LimitCountsTheFirstOperandsCapacity)
{
    struct Case {
        const char* name;
        Text first;
        std::string second;
        std::string expected;
    };
    const std::string d250 = digits(250);
    const std::string d256 = digits(256);
    // The room for the second operand is 256 less the first one's capacity, not its length. With
    // capacity 6 holding "ab", 250 of the 252 characters fit and the result has 252; with capacity
    // 256 holding 255, none fit, though the text leaves one place.
    Case cases[] = {
        {"plain", Text("ab"), "cd", "abcd"},
        {"both empty", Text(), "", ""},
        {"250 and 10 fill to 256", Text(d250.c_str()), "ABCDEFGHIJ", d250 + "ABCDEF"},
        {"256 takes nothing", Text(d256.c_str()), "more", d256},
        {"capacity 256 holding 255", shortened(256, digits(255)), "x", digits(255)},
        {"capacity 6 holding 2 with 252", shortened(6, "ab"), std::string(252, 'y'), "ab" + std::string(250, 'y')},
        {"capacity over 256 cuts the first", shortened(300, digits(280)), "x", digits(256)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Text joined = text_join(c.first, c.second.c_str());
        EXPECT_EQ(std::string(joined.chars()), c.expected);
        EXPECT_EQ(joined.capacity(), static_cast<std::int16_t>(c.expected.size()));

        const Text second(c.second.c_str());
        const Text joined_text = text_join(c.first, second);
        EXPECT_EQ(std::string(joined_text.chars()), c.expected);
        EXPECT_EQ(std::string(second.chars()), c.second);
    }
}

TEST(TextJoin, TakesAPieceStillStandingInTheScratchArea)
{
    const Text word("hello");
    const Text line("say ");
    // The slice is a plain pointer into the scratch area, so the join has to read it before
    // something else is written there.
    const Text joined = text_join(line, text_slice(word, 1, 3));
    EXPECT_STREQ(joined.chars(), "say ell");
    EXPECT_STREQ(line.chars(), "say ");
}

TEST(TextSlice, CopiesFirstToLastAtMost257)
{
    const std::string d300 = digits(300);
    const Text long_text(d300.c_str());
    // Both ends are inclusive: 0 to 299 asks for 300 characters and gets 257, indexes 0 to 256.
    EXPECT_EQ(std::string(text_slice(long_text, 0, 299)), d300.substr(0, 257));
    EXPECT_EQ(std::string(text_slice(long_text, 10, 32767)), d300.substr(10, 257));

    const Text six("abcdef");
    EXPECT_STREQ(text_slice(six, 3, 3), "d");
    EXPECT_STREQ(text_slice(six, 2, 100), "cdef");
    // Outside what callers guarantee, the piece is empty rather than a read
    // past the text.
    EXPECT_STREQ(text_slice(six, -1, 2), "");
    EXPECT_STREQ(text_slice(six, 6, 8), "");
    EXPECT_STREQ(text_slice(six, 3, 2), "");
}

TEST(TextMid, RangesInsideAndOutsideTheText)
{
    struct Case {
        std::int16_t first;
        std::int16_t last;
        const char* expected;
    };
    // The extreme pairs try the length last - first + 1: for 0 and 32767 it is 32768, one more
    // than a signed 16-bit value holds, and for -32768 and 32767 it is 65536, which would wrap to
    // 0.
    const Case cases[] = {
        {2, 100, "cdef"},    {0, -1, ""},         {6, 6, ""},         {-1, 3, ""},
        {0, 5, "abcdef"},    {5, 5, "f"},         {1, 2, "bc"},       {0, 32767, "abcdef"},
        {-32768, 32767, ""}, {32767, -32768, ""}, {32767, 32767, ""},
    };
    const Text six("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        const Text piece = text_mid(six, c.first, c.last);
        EXPECT_STREQ(piece.chars(), c.expected);
        EXPECT_EQ(piece.capacity(), static_cast<std::int16_t>(std::string(c.expected).size()));
    }
    EXPECT_STREQ(six.chars(), "abcdef");

    const std::string d300 = digits(300);
    EXPECT_EQ(std::string(text_mid(Text(d300.c_str()), 0, 299).chars()), d300.substr(0, 257));
    // A shortened text ends at its terminator, not at its capacity.
    EXPECT_STREQ(text_mid(shortened(6, "ab"), 1, 5).chars(), "b");
    EXPECT_STREQ(text_mid(shortened(6, "ab"), 3, 5).chars(), "");
}

TEST(TextCompare, FirstDifferingBytesAsUnsignedValues)
{
    struct Case {
        const char* text;
        const char* other;
        std::int16_t compare;
    };
    // The expected value is the difference itself, not just its sign, and the terminator takes
    // part as 0: "a" against "ab" gives 0 - 98. Bytes above 127 count as unsigned, so "\xff"
    // against "a" gives 158 rather than -98.
    const Case cases[] = {
        {"", "", 0},     {"abc", "abc", 0}, {"b", "a", 1},           {"a", "ab", -98},
        {"ab", "a", 98}, {"", "x", -120},   {"\xff", "a", 255 - 97}, {"a", "\xc4", 97 - 196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " vs " + c.other);
        const Text text(c.text);
        EXPECT_EQ(text_compare(text, c.other), c.compare);
        EXPECT_EQ(text_equals(text, c.other), c.compare == 0 ? 1 : 0);
    }
    // Only the text counts, not what stays in the buffer behind it.
    EXPECT_EQ(text_equals(shortened(6, "ab"), "ab"), 1);
}

}  // namespace
