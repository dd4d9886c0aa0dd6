// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shutdown signals and closes from outside the window, turned into the window's ordinary close.
#include "app/ShutdownSignals.h"
#include "app/Application.h"
#include "app/MainForm.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

// True while an instance lives, that is while main() runs the program.
bool watching = false;

// An exit() from elsewhere closes neither the window nor runs FormDestroy, so the settings and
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

void watchForAnUnexpectedExit() {
    static const bool registered = [] {
        previousMessageHandler = qInstallMessageHandler(onQtMessage);
        return std::atexit(saveAtAnUnexpectedExit) == 0;
    }();
    watching = registered;
}

} // namespace

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> HandledSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, for the handler; -1 while no instance lives.
volatile std::sig_atomic_t writeEnd = -1;
int readEnd = -1;
std::array<struct sigaction, HandledSignals.size()> previousActions{};

// Runs at any moment on any thread: only async-signal-safe calls, errno left as it was.
void onSignal(int number) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request, so a byte that does not fit is not missed.
    // (A cast to void does not quiet the unused-result warning of hardened builds.)
    if (::write(writeEnd, &byte, 1) < 0) {
    }
    errno = savedErrno;
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
    // A file-size limit (ulimit -f) ends a process that writes past it with SIGXFSZ, in the
    // middle of a save and without a word. Ignored, the write fails with "File too large"
    // instead, and the save reports it as any other failed write. It stays ignored for good.
    std::signal(SIGXFSZ, SIG_IGN);
    // Standard error may be a pipe whose reader has gone (a terminal closed, a log collector
    // stopped): the message Qt writes when the display goes would end the program by SIGPIPE
    // before the exit-time save. Ignored, the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    watchForAnUnexpectedExit();
    int fds[2];
    if (writeEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default effect
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < HandledSignals.size(); ++i)
        ::sigaction(HandledSignals[i], &action, &previousActions[i]);
}

ShutdownSignals::~ShutdownSignals() {
    watching = false;
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < HandledSignals.size(); ++i)
        ::sigaction(HandledSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    ::close(writeEnd);
    ::close(readEnd);
    writeEnd = -1;
    readEnd = -1;
}

void ShutdownSignals::drain() {
    int last = 0;
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(readEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            last = bytes[n - 1];
    }
    // Several signals at once ask for the same close.
    if (last != 0) {
        caught_ = true;
        emit received(last);
    }
}

#else
// Elsewhere the end of the session reaches the program as a quit, and these signals do not
// come: nothing to watch.
ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
    watchForAnUnexpectedExit();
}
ShutdownSignals::~ShutdownSignals() {
    watching = false;
}
void ShutdownSignals::drain() {}
#endif

void endModalDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

void closeFromOutside() {
    ErrorBox::setMode(ErrorBox::Mode::StandardError);
    if (MainForm && !MainForm->formDestroyed())
        MainForm->close();
    // Also a box that is up while the window is closing already, or before it exists.
    endModalDialogs();
}
