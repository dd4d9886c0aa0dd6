// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu commands that change the settings held in the menu's check marks, and the rules that
// keep those marks consistent.
#include "app/MainForm.h"

#include <QAction>

SpeedLevel tMainForm::speedToSave() const {
    for (std::size_t row = Speeds.size(); row-- > 0;)
        if (Speeds[row].level != DefaultSpeed && speedItems[row]->isChecked())
            return Speeds[row].level;
    return DefaultSpeed;
}

void tMainForm::checkSpeed(int level) {
    for (std::size_t row = 0; row < Speeds.size(); ++row)
        speedItems[row]->setChecked(Speeds[row].level == level);
}

void tMainForm::showSoundState(bool on) {
    mSound->setChecked(on);
    mSoundDif->setEnabled(on);
}

void tMainForm::mSpeedXXClick(QAction* Sender) {
    checkSpeed(Sender->data().toInt());
    tellSetting(Sender);
}

void tMainForm::mKeysClick() {
    mKeys->setChecked(!mKeys->isChecked());
    ShowPadCaptions(mKeys->isChecked());
    tellSetting(mKeys);
}

void tMainForm::mSoundClick() {
    showSoundState(!mSound->isChecked());
    if (mSound->isChecked()) {
        OpenTone();
        // A device that cannot open leaves the item unticked without a word on the screen.
        if (!mSound->isChecked()) {
            tellSoundFailed();
            return;
        }
    } else {
        CloseTone();
    }
    tellSetting(mSound);
}

void tMainForm::mSoundDifClick() {
    mSoundDif->setChecked(!mSoundDif->isChecked());
    tellSetting(mSoundDif);
}
