// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game's own dialogs share: a fixed dialog frame and centring on the screen.
#include "results/DialogLook.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

Qt::WindowFlags dialogFrameFlags() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

namespace {
// What the window manager's frame adds to a window's size; nothing before it is first shown.
QSize frameExtra(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}
} // namespace

void centreOnScreen(QWidget* window, const QWidget* reference) {
    QScreen* screen = reference ? reference->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A layout only settles the window's size when it is polished and activated.
    window->ensurePolished();
    window->adjustSize();
    // move() places the frame, so the frame is what gets centred. Before a window is first shown
    // its frame is unknown; the reference window's frame is the best guess.
    QSize extra = frameExtra(window);
    if (extra.isNull() && reference)
        extra = frameExtra(reference->window());
    const QRect frame = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                            window->size() + extra, screen->geometry());
    window->move(frame.topLeft());
}
