// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which control a mouse button event belongs to, by the capture rule of the classic desktop.
#pragma once

#include <QPointer>
#include <QWidget>

class QMouseEvent;

// The rule, as the window system of the classic desktop applies it: a left-button press
// captures the mouse for the control under the pointer, until the left button is released;
// while a control holds the capture, every button event goes to it; without a capture, an event
// goes to the control under the pointer. The right and middle buttons capture nothing. Only
// the left, right and middle buttons reach a control at all; the side buttons do not.
//
// Qt instead hands every event to the widget that got the first press of a button sequence,
// whatever the button, so the main window decides here, from the events its window receives,
// which control each one belongs to.
class MouseCapture {
public:
    // The control of `window` that gets this press or release (`event` as its window received
    // it), or nullptr for none: a side button, or a release off the window without a capture.
    // Keeps the capture up to date; every press and release of the window must pass here.
    QWidget* receiver(QWidget* window, const QMouseEvent& event);

private:
    QPointer<QWidget> holder_;
};
