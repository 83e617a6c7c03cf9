// How the benchmark driver gives up: a measurement it cannot make leaves
// no figure worth printing.
#pragma once

#include <string>

// Prints "bench_driver: WHAT" and ends the driver with status 1.
[[noreturn]] void fail(const std::string& what);
