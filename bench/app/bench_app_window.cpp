// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's window as the entry starts it, instrumented for the benchmarks: reports its first
// frame, and with --ticks N records the tick times and CPU use while the idle cycle runs.
#include "FirstFrame.h"
#include "app/Application.h"
#include "app/ExitSave.h"
#include "app/Faces.h"
#include "app/MainForm.h"
#include "app/ShutdownSignals.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

double cpuSeconds() {
#if defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return double((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return ticks(kernel) + ticks(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

void reportTicks(const std::vector<qint64>& times, double cpu) {
    std::vector<double> periods;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double ms = double(times[i] - times[i - 1]) / 1e6;
        periods.push_back(ms);
        deviations.push_back(std::abs(ms - 100.0));
    }
    std::sort(deviations.begin(), deviations.end());
    double sum = 0;
    for (double p : periods)
        sum += p;
    const double mean = sum / double(periods.size());
    const double p99 = deviations[std::size_t(double(deviations.size() - 1) * 0.99)];
    const double span = double(times.back() - times.front()) / 1e6;
    const double drift = span - 100.0 * double(periods.size());
    std::printf("ticks %zu  mean period %.3f ms  p99 deviation %.3f ms  max %.3f ms  drift %.3f ms "
                "over %.1f s  CPU %.3f%% of one core\n",
                periods.size(), mean, p99, deviations.back(), drift, span / 1000.0,
                100.0 * cpu / (span / 1000.0));
}

} // namespace

int main(int argc, char** argv) {
    int ticks = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--ticks") == 0)
            ticks = std::atoi(argv[i + 1]);

    // The start-up of app/main.cpp, step by step.
    ignoreSignalsOfFailedWrites();
    shareOneHeapAmongThreads();
    FontSetUpAhead fontSetUp;
    Application app(argc, argv);
    fontSetUp.wait();
    ExitTimeSave exitTimeSave;
    ShutdownSignals shutdownSignals;
    QObject::connect(&shutdownSignals, &ShutdownSignals::received, &app,
                     [] { closeFromOutside(); });
    tMainForm mainForm;
    MainForm = &mainForm;
    mainForm.makeResultsWindowOnFirstUse();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainForm, [] { closeFromOutside(); });
    new FirstFrameReporter(&mainForm);
    mainForm.show();

    std::vector<qint64> times;
    QElapsedTimer clock;
    double cpuStart = 0;
    if (ticks > 0) {
        times.reserve(std::size_t(ticks) + 1);
        clock.start();
        // Connected after the game's own handler, so it runs right after each tick.
        QObject::connect(mainForm.Tmr, &QTimer::timeout, &app, [&] {
            if (times.empty())
                cpuStart = cpuSeconds();
            times.push_back(clock.nsecsElapsed());
            if (times.size() > std::size_t(ticks)) {
                reportTicks(times, cpuSeconds() - cpuStart);
                app.quit();
            }
        });
    }
    return app.exec();
}
