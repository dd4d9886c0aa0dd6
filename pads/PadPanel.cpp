// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of a pad and the routing of mouse releases to the pad that judges them.
#include "pads/PadPanel.h"

#include <QMouseEvent>
#include <QPainter>

PadPanel::PadPanel(int tag, QWidget* parent) : QWidget(parent), tag_(tag) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(43);
    font.setBold(true);
    setFont(font);
}

void PadPanel::setColor(QColor color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void PadPanel::setLowered(bool lowered) {
    if (lowered == lowered_)
        return;
    lowered_ = lowered;
    update();
}

void PadPanel::setCaption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void PadPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, color_);

    // The outer bevel: light on the top and left edges and shadow on the others while raised,
    // the other way round while pressed.
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor& topLeft = lowered_ ? shadow : light;
    const QColor& bottomRight = lowered_ ? light : shadow;
    for (int i = 0; i < BevelWidth; ++i) {
        const QRect r = all.adjusted(i, i, -i, -i);
        painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }

    if (!caption_.trimmed().isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(all, Qt::AlignCenter, caption_);
    }
}

void PadPanel::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(this, event->button());
}

// The second click of a double click arrives as its own event; it is a press like any other.
void PadPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void PadPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button keeps the pad it pressed; Qt grabs the mouse for every button, so the
    // release of any other goes to whatever pad now lies under the pointer, if any.
    if (event->button() == Qt::LeftButton) {
        emit mouseUp(this);
        return;
    }
    QWidget* top = window();
    QWidget* under = top->childAt(top->mapFromGlobal(event->globalPosition().toPoint()));
    if (auto* pad = qobject_cast<PadPanel*>(under))
        emit pad->mouseUp(pad);
}
