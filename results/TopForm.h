// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best-results window tTopForm: the ten best rows as rank, name and score, one maybe in bold.
#pragma once

#include "results/ResultsTable.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class tMainForm;

class tTopForm : public QDialog {
    Q_OBJECT

public:
    // The window owns nothing of the game: every showing reads the table from mainForm.
    explicit tTopForm(tMainForm* mainForm);

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    // Rank, name and score labels of rows 1..10; index 0 is unused.
    std::array<QLabel*, TopRows + 1> L{};
    std::array<QLabel*, TopRows + 1> N{};
    std::array<QLabel*, TopRows + 1> C{};
    QPushButton* BitBtn1 = nullptr;

    // Fills every row, row `row` in bold (none for a number outside 1..10), then shows the window
    // modally and returns once it is closed.
    void ShowResults(int row);
    void FillRow(int r, bool bold);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    tMainForm* mainForm_;
};
