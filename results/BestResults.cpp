// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The best-results table: where a new result goes, the name entry, and the results window.
#include "app/MainForm.h"
#include "results/NameEntryDialog.h"
#include "results/ResultsTable.h"
#include "results/TopForm.h"

namespace {
const QString Anonymous = QStringLiteral("Névtelen");
} // namespace

void tMainForm::RecordResult(int score) {
    const int rank = rankFor(TopScores, score);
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

    insertRow(TopNames, TopScores, rank, LastName, score);
    newResults_.emplace_back(LastName, score);

    // A window asked to close while the name box was up keeps the result but shows no more.
    if (CloseRequested || !TopForm)
        return;
    TopForm->ShowResults(rank);
}

void tMainForm::mTopClick() {
    if (TopForm)
        TopForm->ShowResults(0);
}
