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
    if (CloseRequested)
        return;
    if (tTopForm* top = resultsWindow())
        top->ShowResults(rank);
}

void tMainForm::mTopClick() {
    if (tTopForm* top = resultsWindow())
        top->ShowResults(0);
}

void tMainForm::makeResultsWindowOnFirstUse() {
    makesResultsWindow_ = true;
}

tTopForm* tMainForm::resultsWindow() {
    if (TopForm || !makesResultsWindow_)
        return TopForm;
    auto* made = new tTopForm(this);
    TopForm = made;
    // Goes with this window; a pointer left behind would name a window that is gone.
    connect(made, &QObject::destroyed, [made] {
        if (TopForm == made)
            TopForm = nullptr;
    });
    return made;
}
