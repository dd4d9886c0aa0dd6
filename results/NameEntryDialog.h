// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The name-entry box at the end of a game: a prompt, a one-line field, "OK" and "Cancel".
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class NameEntryDialog : public QDialog {
    Q_OBJECT

public:
    // The name's limit in characters (code points): a character outside the Basic Multilingual
    // Plane takes two UTF-16 units, so the field's own limit, which counts units, is twice this,
    // and a validator holds the name to MaxLength characters.
    static constexpr int MaxLength = 255;
    static constexpr int MaxUnits = 2 * MaxLength;

    // Cuts text to at most MaxLength characters by removing those just before the cursor, where
    // typed or pasted text ends; never half of a surrogate pair.
    static void limitLength(QString& text, int& cursor);
    // Keeps a name on one line, as the stored name and the results window show it: text pasted
    // before the cursor is cut at its first line break or zero character, and the other control
    // characters are dropped.
    static void keepOneLine(QString& text, int& cursor);
    // A stored name as one line of printable text: line breaks and control characters become
    // spaces (a name typed in the box has none; one from an older or edited file may).
    static QString shownOnOneLine(const QString& name);

    NameEntryDialog(const QString& title, const QString& prompt, const QString& defaultText,
                    QWidget* parent = nullptr);

    // Shows the box modally, centred on the screen. Returns the edited text after OK, and the
    // default text unchanged after Cancel, Esc or the close box.
    static QString ask(QWidget* parent, const QString& title, const QString& prompt,
                       const QString& defaultText);

    QLabel* promptLabel() const { return prompt_; }
    QLineEdit* nameEdit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* prompt_;
    QLineEdit* edit_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
