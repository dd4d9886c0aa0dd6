// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the benchmark driver when a window has shown its first frame: through file descriptor 3,
// or on Windows (where the driver starts it under Wine) through standard output.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#if !defined(Q_OS_WIN)
#include <unistd.h>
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
                const char byte = 'F';
                if (write(3, &byte, 1) != 1) {
                    // No driver listening: run on as a plain window.
                }
#endif
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported_ = false;
};
