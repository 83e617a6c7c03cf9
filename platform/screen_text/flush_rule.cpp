#include "platform/screen_text/flush_rule.h"

FlushRule flush_rule_make(bool keyboard_is_person, bool screen_is_person, bool rows_wait, bool keyboard_tells_block)
{
    // A person typing sees the echo once no key waits behind it; one who
    // only watches a script sees each line as it comes.
    const bool deferred = keyboard_tells_block && (keyboard_is_person || !screen_is_person);
    return {deferred, rows_wait, false};
}

bool flush_rule_asked(FlushRule& rule)
{
    if (!rule.deferred) {
        return true;
    }
    rule.due = true;
    return false;
}

bool flush_rule_row_ended(FlushRule& rule)
{
    return flush_rule_asked(rule) || !rule.rows_wait;
}

bool flush_rule_take_due(FlushRule& rule)
{
    if (!rule.due) {
        return false;
    }
    rule.due = false;
    return true;
}

bool flush_rule_before_key_wait(const FlushRule& rule)
{
    return !rule.deferred;
}

bool flush_rule_full(std::size_t waiting)
{
    return waiting >= flush_rule_block_bytes;
}
