// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The round engine: the tick-driven phases of a game, judging the player's releases and scoring.
#include "app/MainForm.h"
#include "pads/PadPanel.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int PauseBeforeFirstStep = 10; // ticks, the same at every speed
constexpr int ScoreFontPixels = 80;      // 60 points at 96 dpi
} // namespace

void tMainForm::StartClick() {
    NewGame();
}

void tMainForm::NewGame() {
    Score = 0;
    CtrLbl->setText(QStringLiteral("0"));
    QFont font = CtrLbl->font();
    font.setPixelSize(ScoreFontPixels);
    CtrLbl->setFont(font);
    ClearSequence();
    StartBtn->hide();
    tellNewGame();
    StartRound();
}

void tMainForm::StartRound() {
    Countdown = PauseBeforeFirstStep;
    Phase = gpShowDark;
    ReleaseAllPads();
    SeqPos = 0;
    ExtendSequence();
}

// The marks are tested from the fastest speed to the slowest, each later test overriding: should
// more than one be checked, the slowest of them counts. With none, Countdown stays as it is.
void tMainForm::StepTicks() {
    for (std::size_t row = Speeds.size(); row-- > 0;)
        if (speedItems[row]->isChecked())
            Countdown = Speeds[row].ticks;
}

void tMainForm::TmrTimer() {
    switch (Phase) {
    case gpIdle:
        if (AttractPad > 0)
            SetPadLight(AttractPad, false);
        AttractPad = AttractPad % PadCount + 1;
        SetPadLight(AttractPad, true);
        return;
    case gpShowLit:
        if (--Countdown > 0)
            return;
        StepTicks();
        Phase = gpShowDark;
        ShowStepOff(SequenceAt(SeqPos));
        // The tick that ends a lit stretch is also the first tick of the dark one.
        [[fallthrough]];
    case gpShowDark:
        if (--Countdown > 0)
            return;
        if (++SeqPos > SeqLength) {
            SeqPos = 0;
            Phase = gpAnswer;
            tellTurn();
        } else {
            StepTicks();
            Phase = gpShowLit;
            ShowStepOn(SequenceAt(SeqPos));
        }
        return;
    case gpAnswer:
    case gpGameOver:
        return; // the player's turn has no time limit
    }
}

void tMainForm::JudgePress(PadPanel* panel) {
    ++SeqPos;
    if (SequenceAt(SeqPos) == panel->Tag()) {
        ++Score;
        CtrLbl->setText(QString::number(Score));
        tellPress(panel->Tag());
        if (SeqPos >= SeqLength)
            StartRound();
    } else {
        EndGame();
    }
}

void tMainForm::EndGame() {
    if (Score > 0) {
        Phase = gpGameOver; // ticks that the dialogs let through do nothing
        RecordResult(Score);
    }
    Phase = gpIdle;
    StartBtn->show();
    StartBtn->setFocus();
    tellGameOver();
    // A close asked for while the dialogs were up waits until this handler has returned.
    if (CloseRequested)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}
