// Whole runs of the runtime and the program on the virtual screen.
#pragma once

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc_screen.h"
#include "platform/virtual/virtual_console.h"

// Puts the virtual screen and every process-wide value of the runtime back
// to what a new process starts with.
void reset_runtime(int columns = default_screen_columns, int rows = default_screen_rows);

// Runs the whole program on the virtual screen; the exit code, or nothing
// if it returned.
std::optional<int> run_program();

// What the speaker did: every tone and speaker-off recorded, in order.
std::vector<virtual_console::Event> sound_events();

// Where the cursor stood the last time the run asked for a key, from the
// next run on: where a person saw a run that ended at a key wait for it,
// before the line end that the console gives the end of every run.
struct KeyWaitCursor {
    int column = 0;
    int row = 0;
};
void note_key_waits();
KeyWaitCursor cursor_at_last_key_wait();

// A test that starts from a new process's state on the PC's screen.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override { reset_runtime(); }
    void TearDown() override { virtual_console::set_service_hook(nullptr); }
};
