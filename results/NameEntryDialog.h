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
    static constexpr int MaxLength = 255;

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
