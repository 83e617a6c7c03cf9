/*
 * Gathers the figures as rows and reports them. The measures add rows through the add functions,
 * which also settle whether a target is met; the table, the JSON and the final verdict then read
 * the same rows, in the order they were added. All measuring must therefore come before the
 * output.
 */
#include "bench/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

namespace {

// Shared by every function below that adds or reports.
std::vector<Row> rows;

std::string fixed(double v, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// Shows a figure with enough digits for its size.
std::string shown(double v)
{
    double a = v < 0 ? -v : v;
    // 123.4 shows as 123, 12.34 as 12.3, 1.234 as 1.23 and 0.1234 as 0.123.
    return fixed(v, a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3);
}

std::string json_escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

void add_ratio(const std::string& figure, const std::string& unit, double value, double floor, double limit)
{
    // A floor of zero gives the ratio 0 instead of a division by zero, which meets any limit that
    // is not negative.
    double ratio = floor > 0 ? value / floor : 0;
    // Two places where the limit needs them: 1.25x, 0.8x.
    const bool hundredths = std::lround(limit * 100) % 10 != 0;
    // A limit of 1.25 becomes 125, whose last digit 5 asks for two places; 3.0 becomes 300 and
    // shows as 3.0. The verdict uses the unrounded ratio.
    rows.push_back({figure, unit, value, floor, "<= " + fixed(limit, hundredths ? 2 : 1) + "x", ratio <= limit});
}

void add_limit(const std::string& figure, const std::string& unit, double value, double limit)
{
    rows.push_back({figure, unit, value, std::nullopt, "<= " + shown(limit) + " " + unit, value <= limit});
}

void add_info(const std::string& figure, const std::string& unit, double value, std::optional<double> floor)
{
    // Without a verdict the row cannot make the run miss its targets.
    rows.push_back({figure, unit, value, floor, "", std::nullopt});
}

void add_row(Row row)
{
    rows.push_back(std::move(row));
}

void print_table(int cores)
{
    std::printf("\ncubrix benchmark, %d cores, medians (A B A B against the floor)\n\n", cores);
    std::printf("| %-52s | %10s | %10s | %7s | %-9s | %-4s |\n", "figure", "cubrix", "floor", "ratio", "target", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(12, '-').c_str(),
                std::string(12, '-').c_str(), std::string(9, '-').c_str(), std::string(11, '-').c_str(),
                std::string(6, '-').c_str());
    for (const Row& r : rows) {
        std::string value = shown(r.value) + " " + r.unit;
        std::string floor = r.floor ? shown(*r.floor) + " " + r.unit : "";
        // The ratio stays blank when the row turns it off or has no floor above zero to divide by.
        std::string ratio = r.ratio && r.floor && *r.floor > 0 ? fixed(r.value / *r.floor, 2) + "x" : "";
        std::string met = r.met ? (*r.met ? "yes" : "NO") : "";
        std::printf("| %-52s | %10s | %10s | %7s | %-9s | %-4s |\n", r.figure.c_str(), value.c_str(), floor.c_str(),
                    ratio.c_str(), r.target.c_str(), met.c_str());
    }
}

void write_json(const std::string& path, int cores)
{
    std::ofstream out(path);
    out << "{\n  \"cores\": " << cores << ",\n  \"figures\": [\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out << "    {\"figure\": \"" << json_escape(r.figure) << "\", \"unit\": \"" << r.unit
            << "\", \"value\": " << r.value;
        if (r.floor) {
            out << ", \"floor\": " << *r.floor;
        }
        if (r.floor && r.ratio) {
            out << ", \"ratio\": " << (*r.floor > 0 ? r.value / *r.floor : 0);
        }
        if (!r.target.empty()) {
            out << ", \"target\": \"" << json_escape(r.target) << "\"";
        }
        if (r.met) {
            out << ", \"met\": " << (*r.met ? "true" : "false");
        }
        // JSON allows no comma after the last element.
        out << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    out << "  ]\n}\n";
}

bool all_targets_met()
{
    // Rows without a verdict count as met, and so does an empty report; main turns false into exit
    // status 3.
    return std::all_of(rows.begin(), rows.end(), [](const Row& r) { return !r.met || *r.met; });
}
