/*
 * Exercises the state that decides whether output is flushed at once or held back until the
 * program would block. deferred_flush_make fixes the mode from two flags; a held request or ended
 * row answers false and leaves a flush due, which deferred_flush_take_due hands out once and
 * clears.
 */
#include "platform/terminal/deferred_flush.h"

#include <gtest/gtest.h>

namespace {

TEST(DeferredFlushTest, AFlushWaitsOnlyWithNoPersonAtEitherEnd)
{
    struct Case {
        bool keyboard;
        bool screen;
        bool deferred;
    };
    const Case cases[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        DeferredFlush flush = deferred_flush_make(c.keyboard, c.screen);
        EXPECT_EQ(flush.deferred, c.deferred) << c.keyboard << c.screen;
        EXPECT_EQ(deferred_flush_before_key_wait(flush), !c.deferred) << c.keyboard << c.screen;
        EXPECT_EQ(deferred_flush_asked(flush), !c.deferred) << c.keyboard << c.screen;
        // Depends on the calls above: a new deferred state owes nothing until a flush is
        // requested, so without them this would be false for {false, false} too.
        EXPECT_EQ(deferred_flush_take_due(flush), c.deferred) << c.keyboard << c.screen;
    }
}

TEST(DeferredFlushTest, AWaitingFlushGoesOnceAtTheBlock)
{
    DeferredFlush flush = deferred_flush_make(false, false);
    EXPECT_FALSE(deferred_flush_take_due(flush));
    EXPECT_FALSE(deferred_flush_asked(flush));
    EXPECT_FALSE(deferred_flush_asked(flush));
    // The two requests collapse into one due flush, so the second take finds nothing.
    EXPECT_TRUE(deferred_flush_take_due(flush));
    EXPECT_FALSE(deferred_flush_take_due(flush));
}

// Whole lines wait for the block too, so a script's transcript leaves in
// blocks; with a person at either end each line goes at once.
TEST(DeferredFlushTest, AnEndedRowWaitsForTheBlockOnlyWithNoPersonAtEitherEnd)
{
    DeferredFlush script = deferred_flush_make(false, false);
    EXPECT_FALSE(deferred_flush_row_ended(script));
    EXPECT_FALSE(deferred_flush_row_ended(script));
    EXPECT_TRUE(deferred_flush_take_due(script));
    EXPECT_FALSE(deferred_flush_take_due(script));

    DeferredFlush person = deferred_flush_make(true, false);
    EXPECT_TRUE(deferred_flush_row_ended(person));
    EXPECT_FALSE(deferred_flush_take_due(person));
}

}  // namespace
