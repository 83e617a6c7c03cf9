#include "platform/screen_text/flush_rule.h"

#include <gtest/gtest.h>

namespace {

TEST(FlushRuleTest, AFlushWaitsOnlyWithNoPersonAtEitherEnd)
{
    struct Case {
        bool keyboard;
        bool screen;
        bool deferred;
    };
    const Case cases[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        FlushRule flush = flush_rule_make(c.keyboard, c.screen, true);
        EXPECT_EQ(flush.deferred, c.deferred) << c.keyboard << c.screen;
        EXPECT_EQ(flush_rule_before_key_wait(flush), !c.deferred) << c.keyboard << c.screen;
        EXPECT_EQ(flush_rule_asked(flush), !c.deferred) << c.keyboard << c.screen;
        EXPECT_EQ(flush_rule_take_due(flush), c.deferred) << c.keyboard << c.screen;
    }
}

TEST(FlushRuleTest, AWaitingFlushGoesOnceAtTheBlock)
{
    FlushRule flush = flush_rule_make(false, false, true);
    EXPECT_FALSE(flush_rule_take_due(flush));
    EXPECT_FALSE(flush_rule_asked(flush));
    EXPECT_FALSE(flush_rule_asked(flush));
    EXPECT_TRUE(flush_rule_take_due(flush));
    EXPECT_FALSE(flush_rule_take_due(flush));
}

// Whole lines wait for the block too, so a script's transcript leaves in
// blocks; with a person at either end each line goes at once.
TEST(FlushRuleTest, AnEndedRowWaitsForTheBlockOnlyWithNoPersonAtEitherEnd)
{
    FlushRule script = flush_rule_make(false, false, true);
    EXPECT_FALSE(flush_rule_row_ended(script));
    EXPECT_FALSE(flush_rule_row_ended(script));
    EXPECT_TRUE(flush_rule_take_due(script));
    EXPECT_FALSE(flush_rule_take_due(script));

    FlushRule person = flush_rule_make(true, false, true);
    EXPECT_TRUE(flush_rule_row_ended(person));
    EXPECT_FALSE(flush_rule_take_due(person));
}

// Where nothing writes the output out at a sudden end, ended rows go as
// they end; the row being typed still waits for the block.
TEST(FlushRuleTest, RowsThatCannotWaitGoAsTheyEndAndTheRowBeingTypedWaits)
{
    FlushRule script = flush_rule_make(false, false, false);
    EXPECT_TRUE(flush_rule_row_ended(script));
    EXPECT_FALSE(flush_rule_asked(script));
    EXPECT_TRUE(flush_rule_take_due(script));
    EXPECT_FALSE(flush_rule_take_due(script));
}

TEST(FlushRuleTest, OutputGoesOutAnywayOnceABlockHasGathered)
{
    EXPECT_FALSE(flush_rule_full(flush_rule_block_bytes - 1));
    EXPECT_TRUE(flush_rule_full(flush_rule_block_bytes));
}

}  // namespace
