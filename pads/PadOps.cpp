// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pads' share of tMainForm: lighting, captions, pressing and releasing.
#include "app/MainForm.h"
#include "pads/PadPanel.h"
#include "pads/PadTable.h"

#include <QAction>

void tMainForm::SetPadLight(PadIndex pad, bool lit) {
    if (pad < 1 || pad > PadCount)
        return;
    const PadLook& look = PadLooks[static_cast<std::size_t>(pad)];
    Pads[static_cast<std::size_t>(pad)]->setColor(QColor::fromRgb(lit ? look.lit : look.unlit));
}

void tMainForm::ShowPadCaptions(bool keysOn) {
    for (PadIndex pad = 1; pad <= PadCount; ++pad) {
        const char caption = keysOn ? PadLooks[static_cast<std::size_t>(pad)].keyCaption : ' ';
        Pads[static_cast<std::size_t>(pad)]->setCaption(QString(QLatin1Char(caption)));
    }
}

void tMainForm::ShowStepOn(PadIndex pad) {
    SetPadLight(pad, true);
    PlayTone(pad);
    tellStep(pad);
}

void tMainForm::ShowStepOff(PadIndex pad) {
    SetPadLight(pad, false);
    PlayTone(0);
}

void tMainForm::PressPad(PadPanel* panel) {
    panel->setLowered(true);
    SetPadLight(panel->Tag(), true);
    PlayTone(panel->Tag());
}

void tMainForm::ReleasePad(PadPanel* panel) {
    panel->setLowered(false);
    SetPadLight(panel->Tag(), false);
    PlayTone(0);
}

void tMainForm::ReleaseAllPads() {
    for (PadIndex pad = 1; pad <= PadCount; ++pad)
        ReleasePad(Pads[static_cast<std::size_t>(pad)]);
}

void tMainForm::ReleaseAndJudge(PadPanel* panel) {
    ReleasePad(panel);
    JudgePress(panel);
}

// The left, right and middle buttons press a pad alike; which one it was matters only to the
// capture rule, which has already routed the press here.
void tMainForm::BtnMouseDown(PadPanel* Sender, Qt::MouseButton) {
    if (Phase == gpAnswer)
        PressPad(Sender);
}

void tMainForm::BtnMouseUp(PadPanel* Sender) {
    if (Phase == gpAnswer)
        ReleaseAndJudge(Sender);
}
