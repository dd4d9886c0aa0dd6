// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shutdown signals and closes from outside the window, turned into the window's ordinary close.
#include "app/ShutdownSignals.h"

#include "app/Application.h"
#include "app/MainForm.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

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
    bool any = false;
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(readEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        any = any || n > 0;
    }
    // Several signals at once ask for the same close.
    if (any) {
        caught_ = true;
        emit received();
    }
}

#else
// Elsewhere the end of the session reaches the program as a quit, and these signals do not
// come: nothing to watch.
ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {}
ShutdownSignals::~ShutdownSignals() = default;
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
