// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Timing of repeated work for the settings benchmarks: min, median, p95 and max in microseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

struct Figures {
    double min, median, p95, max;
};

template <typename Work> Figures measure(int iterations, Work work) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    for (int i = 0; i < iterations; ++i) {
        const auto start = Clock::now();
        work(i);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    return {micros.front(), micros[micros.size() / 2], micros[micros.size() * 95 / 100],
            micros.back()};
}

inline void report(const char* what, int iterations, const Figures& f) {
    std::printf("%-32s %6d runs  min %8.1f  median %8.1f  p95 %8.1f  max %8.1f  (microseconds)\n",
                what, iterations, f.min, f.median, f.p95, f.max);
}
