// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The score label CtrLbl: a label that a screen reader reads as "Pontszám" with its text as value.
#pragma once

#include <QLabel>

class ScoreLabel : public QLabel {
    Q_OBJECT

public:
    explicit ScoreLabel(QWidget* parent);

    // Shows text and tells a screen reader that the value changed.
    void setText(const QString& text);
};
