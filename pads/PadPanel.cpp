// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of a pad, and what a screen reader learns about it.
#include "pads/PadPanel.h"

#include "app/AccessibleFactory.h"
#include "app/Faces.h"
#include "pads/PadTable.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace {

// A pad as a screen reader sees it: a button named by its place and colour, pressed while it is
// lowered, its keys told while they work (while the pad shows its key as caption). Everything is
// read from the pad when asked, so the game does no accessibility work of its own at start-up.
class PadAccessible : public QAccessibleWidget {
public:
    explicit PadAccessible(PadPanel* pad) : QAccessibleWidget(pad, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const PadLook& look = PadLooks[static_cast<std::size_t>(pad()->Tag())];
        if (t == QAccessible::Name)
            return QString::fromUtf8(look.accessibleName);
        if (t == QAccessible::Description)
            return pad()->caption().trimmed().isEmpty()
                       ? QString()
                       : QStringLiteral("Billentyű: %1").arg(QString::fromUtf8(look.keyHint));
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = pad()->lowered();
        return state;
    }

private:
    const PadPanel* pad() const { return static_cast<const PadPanel*>(object()); }
};

} // namespace

PadPanel::PadPanel(int tag, QWidget* parent) : QWidget(parent), tag_(tag) {
    installAccessibleFactoryOnce<PadPanel, PadAccessible>();
    // Reached by Tab, so that a screen reader tells a pad's name and keys; a click does not move
    // the focus, and a pad draws no focus mark.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(pixelFace(DisplayFamily, 43, true));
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
    // Lowering and raising happen only at the player's input and at the start of a round, never
    // in the idle cycle, so a screen reader hears of them only when they matter.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void PadPanel::setCaption(const QString& caption) {
    if (caption == caption_)
        return;
    const bool keyShown = !caption_.trimmed().isEmpty();
    caption_ = caption;
    update();
    if (QAccessible::isActive() && keyShown != !caption_.trimmed().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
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
