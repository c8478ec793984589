#pragma once

// Timing two pieces of work side by side: alternated rounds (the order swaps every round, so
// neither always runs on warmer caches), medians, and the spread of the per-round ratios.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace BenchRounds {

inline double milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The value below which `fraction` of the sorted values lie (linear between neighbours).
inline double quantile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double position = fraction * double(values.size() - 1);
    const size_t below = size_t(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

inline double median(const std::vector<double>& values) {
    return quantile(values, 0.5);
}

// Half the width of the median's 95% confidence interval (the boxplot notch), relative to it.
inline double relativeResolution(const std::vector<double>& values) {
    const double middle = median(values);
    if (values.size() < 2 || middle == 0)
        return 1;
    const double iqr = quantile(values, 0.75) - quantile(values, 0.25);
    return 1.58 * iqr / std::sqrt(double(values.size())) / middle;
}

struct Comparison {
    std::vector<double> measured;
    std::vector<double> baseline;
    std::vector<double> ratios;
};

// Runs `measured` and `baseline` in alternated rounds until the median ratio is resolved to
// `resolution` (relative), at least `minimumRounds` and at most `maximumRounds` times. Each
// returns the time it took in milliseconds (or a negative value when it failed, which ends the
// run with what was gathered).
inline Comparison compareTimed(const std::function<double()>& measured, const std::function<double()>& baseline,
                               int minimumRounds, int maximumRounds, double resolution) {
    Comparison result;
    for (int round = 0; round < maximumRounds; ++round) {
        double a = 0;
        double b = 0;
        if (round % 2 == 0) {
            a = measured();
            b = baseline();
        } else {
            b = baseline();
            a = measured();
        }
        if (a < 0 || b < 0)
            break;
        result.measured.push_back(a);
        result.baseline.push_back(b);
        result.ratios.push_back(b > 0 ? a / b : 0);
        if (round + 1 >= minimumRounds && relativeResolution(result.ratios) <= resolution)
            break;
    }
    return result;
}

// The resolution the in-process comparisons ask for unless they say otherwise.
constexpr double defaultResolution = 0.015;

inline Comparison compare(const std::function<void()>& measured, const std::function<void()>& baseline,
                          int minimumRounds = 11, int maximumRounds = 61, double resolution = defaultResolution) {
    return compareTimed([&measured] { return milliseconds(measured); }, [&baseline] { return milliseconds(baseline); },
                        minimumRounds, maximumRounds, resolution);
}

// The one-minute load average, to say how busy the machine was.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one.empty() ? std::string("unknown") : one;
}

inline void printTimes(const char* name, const std::vector<double>& times) {
    std::printf("  %-38s median %9.2f ms  (quartiles %.2f-%.2f, shortest %.2f, longest %.2f)\n", name,
                median(times), quantile(times, 0.25), quantile(times, 0.75), quantile(times, 0), quantile(times, 1));
}

// Prints both times and their ratio against `goal` (the highest ratio allowed), and whether the
// median ratio was resolved to `resolution`. The goal counts as met only when it was.
inline bool printComparison(const char* title, const char* measuredName, const char* baselineName,
                            const Comparison& result, double goal, double resolution = defaultResolution) {
    const double ratio = median(result.ratios);
    std::printf("%s (%zu alternated rounds, load average %s at the end)\n", title, result.ratios.size(),
                loadAverage().c_str());
    printTimes(measuredName, result.measured);
    printTimes(baselineName, result.baseline);
    const double reached = relativeResolution(result.ratios);
    const bool resolved = reached <= resolution;
    // Undecided while the goal lies within the median's interval and that is still wider than wanted.
    const bool decided = resolved || goal < ratio * (1 - reached) || goal > ratio * (1 + reached);
    const bool met = decided && ratio <= goal;
    const bool missed = decided && ratio > goal;
    std::printf("  ratio median %.3f (quartiles %.3f-%.3f, range %.3f-%.3f), resolved to +/-%.1f%% (wanted "
                "+/-%.1f%%%s): goal <= %.2f %s\n",
                ratio, quantile(result.ratios, 0.25), quantile(result.ratios, 0.75), quantile(result.ratios, 0),
                quantile(result.ratios, 1), 100 * reached, 100 * resolution, resolved ? "" : ", NOT RESOLVED", goal,
                met ? "met" : (missed ? "MISSED" : "UNDECIDED"));
    return met;
}

} // namespace BenchRounds
