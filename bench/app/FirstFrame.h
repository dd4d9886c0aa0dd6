// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the benchmark driver when a window has shown its first frame: through file descriptor 3,
// or on Windows (where the driver starts it under Wine) through standard output. On Linux the
// byte is followed by the CPU time used so far (microseconds, all threads, one line) and the
// process's own map list at that moment, ended by a zero byte.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#if !defined(Q_OS_WIN)
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#endif

// Watches the window's paint events; the byte goes out once control is back in the event loop
// after the first one, that is after the frame was flushed to the display.
class FirstFrameReporter : public QObject {
public:
    explicit FirstFrameReporter(QWidget* window) : QObject(window) {
        for (QWidget* w : window->findChildren<QWidget*>())
            w->installEventFilter(this);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, this, [] {
#if defined(Q_OS_WIN)
                std::fputc('F', stdout);
                std::fflush(stdout);
#else
                // What is mapped now was loaded for the first frame or before it; read before
                // the byte goes, so that nothing the driver does can add to it.
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                // Appended rather than "F" + std::to_string(...), which GCC 12 at -O3 takes for
                // an overlapping copy (-Wrestrict).
                std::string report("F");
                report.append(std::to_string(cpu.tv_sec * 1000000L + cpu.tv_nsec / 1000))
                    .append("\n")
                    .append(mapList());
                report.push_back('\0');
                const char* data = report.data();
                std::size_t left = report.size();
                while (left > 0) {
                    const ssize_t written = write(3, data, left);
                    if (written <= 0)
                        break; // no driver listening: run on as a plain window
                    data += written;
                    left -= std::size_t(written);
                }
                // For profiling the start alone (perf record, valgrind): end at the first frame.
                if (std::getenv("MNEMORA_BENCH_EXIT_AT_FIRST_FRAME"))
                    _exit(0);
#endif
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
#if !defined(Q_OS_WIN)
    static std::string mapList() {
        std::string text;
        const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return text;
        char buffer[65536];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(got));
        close(fd);
        return text;
    }
#endif
    bool reported_ = false;
};
