// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The score label CtrLbl: a label that a screen reader reads as "Pontszám" with its text as value.
#include "app/ScoreLabel.h"

#include "app/AccessibleFactory.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace {

// Screen readers read a label's contents through the text interface and a changing number
// through the value interface; AT-SPI offers neither unless the object implements them, and then
// only the name would be read. The text before the first game (the start-up lines) has no number:
// the value is then absent and the text is read.
class ScoreLabelAccessible : public QAccessibleWidget,
                             public QAccessibleValueInterface,
                             public QAccessibleTextInterface {
public:
    explicit ScoreLabelAccessible(ScoreLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return QStringLiteral("Pontszám");
        if (t == QAccessible::Value)
            return label()->text();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The value: the score shown, read only.
    QVariant currentValue() const override {
        bool isNumber = false;
        const int score = label()->text().toInt(&isNumber);
        return isNumber ? QVariant(score) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return QVariant(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    // The text: the label's own, with no selection and no cursor.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = label()->text();
        if (endOffset < 0 || endOffset > all.size())
            endOffset = static_cast<int>(all.size());
        startOffset = std::clamp(startOffset, 0, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(label()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    const QLabel* label() const { return static_cast<const QLabel*>(object()); }
};

} // namespace

ScoreLabel::ScoreLabel(QWidget* parent) : QLabel(parent) {
    installAccessibleFactoryOnce<ScoreLabel, ScoreLabelAccessible>();
    // A label without a name of its own reports each new text as a new name; this one's name
    // never changes, and the value and text events tell the new score.
    setAccessibleName(QStringLiteral("Pontszám"));
}

void ScoreLabel::setText(const QString& text) {
    const QString previous = QLabel::text();
    if (text == previous)
        return;
    QLabel::setText(text);
    if (QAccessible::isActive()) {
        // A screen reader speaks the new score; one that follows the text sees it replaced.
        bool isNumber = false;
        const int score = text.toInt(&isNumber);
        if (isNumber) {
            QAccessibleValueChangeEvent valueChanged(this, score);
            QAccessible::updateAccessibility(&valueChanged);
        }
        QAccessibleTextUpdateEvent textUpdated(this, 0, previous, text);
        QAccessible::updateAccessibility(&textUpdated);
    }
}
