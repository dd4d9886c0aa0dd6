// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small measures of recorded or rendered sound for the tone tests and benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace AudioAnalysis {

inline double rms(std::span<const float> samples) {
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float s : samples)
        sum += double{s} * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

inline bool allZero(std::span<const float> samples) {
    return std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; });
}

// Stretches of exact silence at least `shortest` samples long between `from` and `to`: drop-outs,
// heard as clicks, when they fall inside a tone. Each is also handed to `seen` as its length and
// its start, counted from `from`.
template <class Seen>
int dropOuts(std::span<const float> samples, std::size_t from, std::size_t to, std::size_t shortest,
             Seen seen) {
    int count = 0;
    std::size_t run = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        if (samples[i] == 0.0f) {
            ++run;
            continue;
        }
        if (run >= shortest) {
            ++count;
            seen(run, i - run - from);
        }
        run = 0;
    }
    return count;
}

inline double keyFrequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// The fundamental frequency of a steady tone between 60 and 600 Hz, from the autocorrelation:
// the shortest lag whose correlation comes close to the best one, so that a multiple of the
// period does not win. 0 when there is no clear period.
inline double fundamental(std::span<const float> samples, double rate) {
    const auto minLag = static_cast<std::size_t>(rate / 600);
    const auto maxLag = static_cast<std::size_t>(rate / 60);
    if (samples.size() < 2 * maxLag)
        return 0;
    const std::size_t length = samples.size() - maxLag - 1; // lags up to maxLag + 1 are read
    const auto correlation = [&](std::size_t lag) {
        double cross = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < length; ++i) {
            cross += double{samples[i]} * samples[i + lag];
            a += double{samples[i]} * samples[i];
            b += double{samples[i + lag]} * samples[i + lag];
        }
        return a > 0 && b > 0 ? cross / std::sqrt(a * b) : 0.0;
    };
    std::vector<double> r(maxLag + 2, 0.0);
    double best = 0;
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        r[lag] = correlation(lag);
        if (lag >= minLag && lag <= maxLag)
            best = std::max(best, r[lag]);
    }
    if (best < 0.5)
        return 0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            // A parabola through the peak and its neighbours places it between samples.
            const double denominator = r[lag - 1] - 2 * r[lag] + r[lag + 1];
            const double shift =
                denominator != 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denominator : 0.0;
            return rate / (static_cast<double>(lag) + shift);
        }
    }
    return 0;
}

} // namespace AudioAnalysis
