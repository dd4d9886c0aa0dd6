// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The name-entry box at the end of a game: a prompt, a one-line field, "OK" and "Cancel".
#include "results/NameEntryDialog.h"

#include "app/Faces.h"
#include "results/DialogLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {
constexpr int FieldWidth = 250;
constexpr QSize ButtonSize(75, 25);

// Holds the field to one line of printable text within the name's limit in characters; the
// field applies what it returns.
class NameLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        NameEntryDialog::keepOneLine(input, pos);
        NameEntryDialog::limitLength(input, pos);
        return Acceptable;
    }
};

bool isLineBreak(QChar c) {
    return c == QChar::LineFeed || c == QChar::CarriageReturn || c == QChar::Null ||
           c == QChar(0x0b) || c == QChar(0x0c) || c == QChar(0x85) || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}
} // namespace

QString NameEntryDialog::shownOnOneLine(const QString& name) {
    QString shown = name;
    for (QChar& c : shown) {
        if (isLineBreak(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return shown;
}

void NameEntryDialog::keepOneLine(QString& text, int& cursor) {
    // Pasted text ends at the cursor: of it, only what comes before its first break stays, and
    // what stood after the cursor follows as before.
    qsizetype breakAt = -1;
    for (qsizetype i = 0; i < cursor && i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            breakAt = i;
            break;
        }
    }
    if (breakAt >= 0) {
        text.remove(breakAt, cursor - breakAt);
        cursor = static_cast<int>(breakAt);
    }
    // A break after the cursor (only set, never typed) ends the text there.
    for (qsizetype i = cursor; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            text.truncate(i);
            break;
        }
    }
    // Other control characters (tab, escape ...) show as boxes or nothing at all: dropped.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i].category() == QChar::Other_Control) {
            text.remove(i, 1);
            if (i < cursor)
                --cursor;
        }
    }
}

void NameEntryDialog::limitLength(QString& text, int& cursor) {
    // A pair that the field's limit in units cut in two leaves its high half before the cursor
    // and the text over the limit, so it goes first.
    const auto isHigh = [](QChar c) { return c.isHighSurrogate(); };
    qsizetype characters = text.toUcs4().size();
    while (characters > MaxLength && cursor > 0) {
        const int width =
            cursor >= 2 && text[cursor - 1].isLowSurrogate() && isHigh(text[cursor - 2]) ? 2 : 1;
        text.remove(cursor - width, width);
        cursor -= width;
        --characters;
    }
    // Text too long after the cursor as well (only set, never typed): cut at the end.
    while (characters > MaxLength) {
        const qsizetype end = text.size();
        text.chop(end >= 2 && text[end - 1].isLowSurrogate() && isHigh(text[end - 2]) ? 2 : 1);
        --characters;
    }
}

NameEntryDialog::NameEntryDialog(const QString& title, const QString& prompt,
                                 const QString& defaultText, QWidget* parent)
    : QDialog(parent, dialogFrameFlags()) {
    setWindowTitle(title);
    setFont(windowFace());

    prompt_ = new QLabel(prompt, this);
    prompt_->setTextFormat(Qt::PlainText);

    edit_ = new QLineEdit(this);
    edit_->setMaxLength(MaxUnits);
    edit_->setValidator(new NameLengthValidator(edit_));
    edit_->setMinimumWidth(FieldWidth);
    edit_->setText(defaultText);
    edit_->selectAll(); // typing replaces the offered name at once

    // Our own buttons with fixed texts, so neither a translation nor the desktop's preferred
    // button order can swap or rename them: "OK" stays on the left.
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    ok_->setFixedSize(ButtonSize);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Enter presses the focused button, as in the platform's input box: Cancel while it has the
    // focus, OK everywhere else.
    cancel_->setAutoDefault(true);
    cancel_->setFixedSize(ButtonSize);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addSpacing(8);
    buttons->addWidget(cancel_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(4);
    prompt_->setBuddy(edit_); // a screen reader reads the prompt as the field's label
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    edit_->setFocus();
}

QString NameEntryDialog::ask(QWidget* parent, const QString& title, const QString& prompt,
                             const QString& defaultText) {
    NameEntryDialog box(title, prompt, defaultText, parent);
    centreOnScreen(&box, parent);
    if (box.exec() != QDialog::Accepted)
        return defaultText;
    return box.nameEdit()->text();
}
