// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: its title and the one error handler that every event passes through.
#pragma once

#include "app/Title.h"

#include <QApplication>
#include <QString>

#include <functional>

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Every event handler runs inside notify(); an exception that leaves one ends here, in the
    // error box, instead of crossing Qt's event loop.
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    // The end of the session asks the program to quit: the windows close as by their close box,
    // and no one is left to read an error box.
    bool event(QEvent* event) override;
};

// Called before the program starts its first thread: every thread then allocates from the main
// thread's heap. Each thread's heap of its own (the font set-up's, the display's event reader's,
// the sound's) would stay resident, some 130 KB at start, for threads that allocate too little
// for a shared lock to cost anything. glibc only; elsewhere nothing.
void shareOneHeapAmongThreads();

// Runs fn once, after the first frame that a window of the program draws: once control is back
// in the event loop after its first paint, behind whatever was posted meanwhile. For start-up
// work that the first frame does not need. Nothing runs if context is destroyed first.
void afterFirstFrame(QObject* context, std::function<void()> fn);

// The error box: a modal message with the application title, an error icon, one OK button and
// the text, a full stop appended when the text ends in a character after '.'.
namespace ErrorBox {
// Where the texts go: a box, or standard error for a close that a signal or the end of the
// session started, which must not wait for a box that no one will answer.
enum class Mode { Box, StandardError };
void setMode(Mode mode);
Mode mode();

QString messageText(const QString& text);
void show(const QString& text);
// Reports the exception under way (call from a catch block).
void showCurrentException();
// Runs fn; an exception it throws is shown and swallowed.
void guard(const std::function<void()>& fn);
// One line on standard error, after the application title, whatever the mode.
void writeLine(const QString& text);
// Tests take the texts here instead of a blocking box; an empty function restores the box.
void setSink(std::function<void(const QString&)> sink);
} // namespace ErrorBox
