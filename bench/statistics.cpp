/*
 * Reads the monotonic clock, sleeps, and takes quantiles from a sorted copy of the samples, the
 * median being the 0.5 quantile.
 */
#include "bench/statistics.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

double now_s()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleep_ms(double ms)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_nsec = static_cast<long>((ms - static_cast<double>(t.tv_sec) * 1000) * 1e6);
    // nanosleep writes the unslept time back into t, so an interrupted sleep resumes with the
    // rest.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    // A fractional index: for 10, 20, 30, 40 and q 0.5 it is 1.5, giving 25.
    double at = q * static_cast<double>(v.size() - 1);
    auto low = static_cast<std::size_t>(at);
    std::size_t high = std::min(low + 1, v.size() - 1);
    double part = at - static_cast<double>(low);
    return v[low] * (1 - part) + v[high] * part;
}

double median(const std::vector<double>& v)
{
    return quantile(v, 0.5);
}
