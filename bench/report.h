// The figures of one benchmark run, as the table on the standard output
// and as JSON.
#pragma once

#include <optional>
#include <string>

struct Row {
    std::string figure;
    std::string unit;
    double value;
    std::optional<double> floor;  // the floor's figure, when there is one
    std::string target;           // what the value or ratio must stay within
    std::optional<bool> met;
    bool ratio = true;  // false when the floor's figure is only shown beside
};

// A figure whose ratio to the floor's must stay within the limit.
void add_ratio(const std::string& figure, const std::string& unit, double value, double floor, double limit);
// A figure that must stay within the limit itself.
void add_limit(const std::string& figure, const std::string& unit, double value, double limit);
// A figure with no target, the floor's beside it when there is one.
void add_info(const std::string& figure, const std::string& unit, double value,
              std::optional<double> floor = std::nullopt);
void add_row(Row row);

void print_table(int cores);
void write_json(const std::string& path, int cores);
// True when every figure with a target met it.
bool all_targets_met();
