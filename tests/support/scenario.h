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

// A test that starts from a new process's state on the PC's screen.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override { reset_runtime(); }
};
