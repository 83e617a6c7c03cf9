/*
 * Holds output back only when neither keyboard nor screen is a terminal; however many flushes are
 * asked for meanwhile, one flag remembers them and is taken once.
 */
#include "platform/terminal/deferred_flush.h"

DeferredFlush deferred_flush_make(bool keyboard_is_terminal, bool screen_is_terminal)
{
    return {!screen_is_terminal && !keyboard_is_terminal, false};
}

bool deferred_flush_asked(DeferredFlush& flush)
{
    if (!flush.deferred) {
        return true;
    }
    flush.due = true;
    return false;
}

bool deferred_flush_row_ended(DeferredFlush& flush)
{
    return deferred_flush_asked(flush);
}

bool deferred_flush_take_due(DeferredFlush& flush)
{
    if (!flush.due) {
        return false;
    }
    flush.due = false;
    return true;
}

bool deferred_flush_before_key_wait(const DeferredFlush& flush)
{
    return !flush.deferred;
}
