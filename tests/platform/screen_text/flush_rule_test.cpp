#include "platform/screen_text/flush_rule.h"

#include <gtest/gtest.h>

namespace {

// The output waits for the block wherever the keyboard tells it, except
// for a person who only watches a script: a person typing gets the echo
// when no key waits behind the one typed.
TEST(FlushRuleTest, AFlushWaitsForTheBlockUnlessAPersonOnlyWatchesAScript)
{
    struct Case {
        bool keyboard;
        bool screen;
        bool tells_block;
        bool deferred;
    };
    const Case cases[] = {
        {true, true, true, true},    {true, false, true, true},    {false, true, true, false},
        {false, false, true, true},  {true, true, false, false},   {true, false, false, false},
        {false, true, false, false}, {false, false, false, false},
    };
    for (const Case& c : cases) {
        FlushRule flush = flush_rule_make(c.keyboard, c.screen, true, c.tells_block);
        const auto label = ::testing::Message() << c.keyboard << c.screen << c.tells_block;
        EXPECT_EQ(flush.deferred, c.deferred) << label;
        EXPECT_EQ(flush_rule_before_key_wait(flush), !c.deferred) << label;
        EXPECT_EQ(flush_rule_asked(flush), !c.deferred) << label;
        EXPECT_EQ(flush_rule_take_due(flush), c.deferred) << label;
    }
}

TEST(FlushRuleTest, AWaitingFlushGoesOnceAtTheBlock)
{
    FlushRule flush = flush_rule_make(false, false, true, true);
    EXPECT_FALSE(flush_rule_take_due(flush));
    EXPECT_FALSE(flush_rule_asked(flush));
    EXPECT_FALSE(flush_rule_asked(flush));
    EXPECT_TRUE(flush_rule_take_due(flush));
    EXPECT_FALSE(flush_rule_take_due(flush));
}

// Whole lines wait for the block too, so a script's transcript and a
// paste's echo leave in blocks; for a person watching a script each line
// goes at once.
TEST(FlushRuleTest, AnEndedRowWaitsForTheBlockUnlessAPersonOnlyWatchesAScript)
{
    FlushRule script = flush_rule_make(false, false, true, true);
    EXPECT_FALSE(flush_rule_row_ended(script));
    EXPECT_FALSE(flush_rule_row_ended(script));
    EXPECT_TRUE(flush_rule_take_due(script));
    EXPECT_FALSE(flush_rule_take_due(script));

    FlushRule person = flush_rule_make(false, true, true, true);
    EXPECT_TRUE(flush_rule_row_ended(person));
    EXPECT_FALSE(flush_rule_take_due(person));
}

// Where nothing writes the output out at a sudden end, ended rows go as
// they end; the row being typed still waits for the block.
TEST(FlushRuleTest, RowsThatCannotWaitGoAsTheyEndAndTheRowBeingTypedWaits)
{
    FlushRule script = flush_rule_make(false, false, false, true);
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
