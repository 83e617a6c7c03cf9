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
        EXPECT_EQ(deferred_flush_take_due(flush), c.deferred) << c.keyboard << c.screen;
    }
}

TEST(DeferredFlushTest, AWaitingFlushGoesOnceAtTheBlock)
{
    DeferredFlush flush = deferred_flush_make(false, false);
    EXPECT_FALSE(deferred_flush_take_due(flush));
    EXPECT_FALSE(deferred_flush_asked(flush));
    EXPECT_FALSE(deferred_flush_asked(flush));
    EXPECT_TRUE(deferred_flush_take_due(flush));
    EXPECT_FALSE(deferred_flush_take_due(flush));
}

// The line end wrote everything out: nothing is left to flush at the block.
TEST(DeferredFlushTest, ALineEndTakesTheWaitingFlushAlong)
{
    DeferredFlush flush = deferred_flush_make(false, false);
    EXPECT_FALSE(deferred_flush_asked(flush));
    deferred_flush_line_end(flush);
    EXPECT_FALSE(deferred_flush_take_due(flush));
}

}  // namespace
