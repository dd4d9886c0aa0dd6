// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The score label CtrLbl: a label that a screen reader reads as "Pontszám" with its text as value.
#include "app/ScoreLabel.h"

#include <QAccessibleWidget>

namespace {

class ScoreLabelAccessible : public QAccessibleWidget {
public:
    explicit ScoreLabelAccessible(ScoreLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QStringLiteral("Pontszám");
        if (t == QAccessible::Value)
            return static_cast<const QLabel*>(object())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* scoreLabelAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(ScoreLabel::staticMetaObject.className()))
        return new ScoreLabelAccessible(static_cast<ScoreLabel*>(object));
    return nullptr;
}

} // namespace

ScoreLabel::ScoreLabel(QWidget* parent) : QLabel(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(scoreLabelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void ScoreLabel::setText(const QString& text) {
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, text);
        QAccessible::updateAccessibility(&event);
    }
}
