// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu commands that change the settings held in the menu's check marks.
#include "app/MainForm.h"

#include <QAction>

void tMainForm::mSpeedXXClick(QAction* Sender) {
    const int t = Sender->data().toInt();
    mSpeedLow->setChecked(t == SpeedSlow);
    mSpeedMid->setChecked(t == SpeedMedium);
    mSpeedHigh->setChecked(t == SpeedFast);
}

void tMainForm::mKeysClick() {
    mKeys->setChecked(!mKeys->isChecked());
    ShowPadCaptions(mKeys->isChecked());
}

void tMainForm::mSoundClick() {
    mSound->setChecked(!mSound->isChecked());
    mSoundDif->setEnabled(mSound->isChecked());
    if (mSound->isChecked())
        OpenTone();
    else
        CloseTone();
}

void tMainForm::mSoundDifClick() {
    mSoundDif->setChecked(!mSoundDif->isChecked());
}
