// The clock the figures are timed with, and the statistics they are
// quoted as.
#pragma once

#include <vector>

// Seconds on the monotonic clock.
double now_s();

// Sleeps the whole time, however often interrupted.
void sleep_ms(double ms);

// The q-quantile of the samples, interpolated between neighbours; 0 for
// no samples.
double quantile(std::vector<double> v, double q);

double median(const std::vector<double>& v);
