/*
 * Reports on standard error, which keeps failures out of the table on standard output.
 */
#include "bench/fail.h"

#include <cstdio>
#include <cstdlib>

void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_driver: %s\n", what.c_str());
    std::exit(1);
}
