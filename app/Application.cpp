// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The application object and the error box that reports exceptions from any handler.
#include "app/Application.h"

#include "app/Faces.h"
#include "pads/KeyRepeat.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {
std::function<void(const QString&)>& sinkSlot() {
    static std::function<void(const QString&)> sink;
    return sink;
}

ErrorBox::Mode& modeSlot() {
    static ErrorBox::Mode mode = ErrorBox::Mode::Box;
    return mode;
}
} // namespace

void ErrorBox::writeLine(const QString& text) {
    const QByteArray line =
        QString::fromUtf8(ApplicationTitle).toUtf8() + ": " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// The icon lives in the core library, whose resources a static link does not register by itself.
static void initResources() {
    Q_INIT_RESOURCE(app);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    initResources();
    // Drawing the icon from its SVG is left until the event loop runs, after the first frame:
    // the window manager is given the icon a moment later, and start-up is quicker for it.
#if !defined(Q_OS_WIN)
    QTimer::singleShot(0, this,
                       [this] { setWindowIcon(QIcon(QStringLiteral(":/mnemora/mnemora.svg"))); });
#endif
    // On Windows every window takes the program's icon resource, with no drawing at all.
    // The application name gives the X11 window its class "mnemora", which the desktop entry
    // names as StartupWMClass; Wayland compositors match the window by the entry's ID instead.
    setApplicationName(QStringLiteral("mnemora"));
    setDesktopFileName(QStringLiteral(MNEMORA_APP_ID));
    substituteMissingFaces();
    // A held control key presses its pad again and again and is judged once, at its key-up.
    requestDetectableAutoRepeat();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorBox::showCurrentException();
        return true;
    }
}

bool Application::event(QEvent* event) {
    if (event->type() == QEvent::Quit)
        ErrorBox::setMode(ErrorBox::Mode::StandardError);
    return QApplication::event(event);
}

namespace ErrorBox {

void setMode(Mode mode) {
    modeSlot() = mode;
}

Mode mode() {
    return modeSlot();
}

QString messageText(const QString& text) {
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void show(const QString& text) {
    const QString message = messageText(text);
    if (mode() == Mode::StandardError) {
        writeLine(message);
        return;
    }
    if (sinkSlot()) {
        sinkSlot()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), message,
                    QMessageBox::NoButton);
    // The platform's own text, kept in English whatever translation is loaded.
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // The classic desktop's message face, as in the game's own dialogs, rather than whatever
    // the desktop's generic default resolves to.
    box.setFont(windowFace());
    box.exec();
    // A box that a close from outside ended was never read: its text goes where later ones go.
    if (mode() == Mode::StandardError)
        writeLine(message);
}

void showCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    } catch (...) {
        show(QStringLiteral("Unknown error"));
    }
}

void guard(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        showCurrentException();
    }
}

void setSink(std::function<void(const QString&)> sink) {
    sinkSlot() = std::move(sink);
}

} // namespace ErrorBox
