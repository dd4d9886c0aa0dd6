// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which control a mouse button event belongs to, by the capture rule of the classic desktop.
#include "pads/MouseCapture.h"

#include <QMouseEvent>

namespace {

constexpr Qt::MouseButtons ControlButtons = Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;

// The deepest control under a point of the window, the window itself on its background, or
// nullptr off the window.
QWidget* controlAt(QWidget* window, QPointF position) {
    const QPoint p = position.toPoint();
    if (!window->rect().contains(p))
        return nullptr;
    QWidget* child = window->childAt(p);
    return child ? child : window;
}

} // namespace

QWidget* MouseCapture::receiver(QWidget* window, const QMouseEvent& event) {
    const Qt::MouseButton button = event.button();
    if (!(ControlButtons & button))
        return nullptr;
    const bool press = event.type() == QEvent::MouseButtonPress;
    // A first press with no other button held starts afresh: a capture whose release never
    // reached this window (it went to a menu or a dialog, say) is over.
    if (press && !(event.buttons() & ControlButtons & ~Qt::MouseButtons(button)))
        holder_ = nullptr;

    QWidget* target = holder_ ? holder_.data() : controlAt(window, event.position());
    if (press && button == Qt::LeftButton)
        holder_ = target;
    else if (!press && !(event.buttons() & Qt::LeftButton))
        holder_ = nullptr;
    return target;
}
