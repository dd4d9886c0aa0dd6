// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings saved when the program ends by a way other than its window.
#include "app/ExitSave.h"

#include "app/Application.h"
#include "app/MainForm.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// True while an ExitTimeSave lives, that is while main() runs the program.
bool watching = false;

// An exit() from elsewhere neither closes the window nor runs FormDestroy, so the settings and
// this run's results are saved here, with errors going to standard error. After an ordinary end
// of main() the instance is gone and nothing happens.
void saveAtAnUnexpectedExit() {
    if (!watching || !MainForm || MainForm->formDestroyed())
        return;
    ErrorBox::setMode(ErrorBox::Mode::StandardError);
    ErrorBox::guard([] { MainForm->SaveSettings(); });
}

QtMessageHandler previousMessageHandler = nullptr;

// Qt's X11 connection ends the process with exit(1) when the connection to the X server breaks,
// from inside the event loop or from inside a call that needed the server, and says so first.
// exit() would tear the libraries down before it came to the save registered with atexit: Qt's
// D-Bus thread, among others, is stopped and waited for without a time limit, and a thread busy
// on a bus that is slow to answer then keeps the game from both saving and ending. So the
// settings are saved as the message comes, while everything is still in place, and the
// process ends at once with the status that Qt would have given it.
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    previousMessageHandler(type, context, text);
    const QCoreApplication* app = QCoreApplication::instance();
    if (!watching || !app || QThread::currentThread() != app->thread() ||
        !text.startsWith(QLatin1String("The X11 connection broke")))
        return;
    saveAtAnUnexpectedExit();
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

void ignoreSignalsOfFailedWrites() {
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) ends a process that writes past it with SIGXFSZ, in the
    // middle of a save and without a word. Ignored, the write fails with "File too large"
    // instead, and the save reports it as any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    // Standard error may be a pipe whose reader has gone (a terminal closed, a log collector
    // stopped): a warning Qt writes at start-up, or its message when the display goes, would end
    // the program by SIGPIPE before the window shows or before the exit-time save. Ignored, the
    // write just fails.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

ExitTimeSave::ExitTimeSave() {
    static const bool registered = [] {
        previousMessageHandler = qInstallMessageHandler(onQtMessage);
        return std::atexit(saveAtAnUnexpectedExit) == 0;
    }();
    watching = registered;
}

ExitTimeSave::~ExitTimeSave() {
    watching = false;
}
