// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best-results table: where a new result goes, the name entry, and the results window.
#include "app/MainForm.h"
#include "results/NameEntryDialog.h"
#include "results/TopForm.h"

namespace {
const QString Anonymous = QStringLiteral("Névtelen");
} // namespace

void tMainForm::RecordResult(int score) {
    // An equal score goes above the rows it ties with; empty rows hold 0 or less, so a positive
    // score always reaches the first of them.
    int rank = 0;
    for (int r = 1; r <= TopRows; ++r) {
        if (score >= TopScores[static_cast<std::size_t>(r)]) {
            rank = r;
            break;
        }
    }
    if (rank == 0)
        return;

    const QString prompt = rank == 1 ? QStringLiteral("Az EDDIGI LEGJOBB! Neve:")
                                     : QStringLiteral("%1. legjobb! Neve:").arg(rank);
    if (LastName.isEmpty())
        LastName = Anonymous;
    LastName = NameEntryDialog::ask(this, QStringLiteral("Gratulálunk! %1 pont!").arg(score),
                                    prompt, LastName);
    if (LastName.isEmpty())
        LastName = Anonymous;

    for (int r = TopRows - 1; r >= rank; --r) {
        const auto from = static_cast<std::size_t>(r);
        TopNames[from + 1] = TopNames[from];
        TopScores[from + 1] = TopScores[from];
    }
    TopNames[static_cast<std::size_t>(rank)] = LastName;
    TopScores[static_cast<std::size_t>(rank)] = score;

    // A window asked to close while the name box was up keeps the result but shows no more.
    if (CloseRequested || !TopForm)
        return;
    TopForm->ShowResults(rank);
}

void tMainForm::mTopClick() {
    if (TopForm)
        TopForm->ShowResults(0);
}
