// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told in words: a new game, the lit steps, the presses, game over, the
// settings ticked in the menu.
#include "app/Announcer.h"
#include "app/MainForm.h"
#include "pads/PadPanel.h"
#include "pads/PadTable.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>

namespace {

// The menu's caption of an item, without its mnemonic mark.
QString caption(const QAction* item) {
    QString text = item->text();
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

// The pad's place, the first word of its name: one or two syllables that fit in a step of the
// slow speed, and that match the keys (the arrows and the keypad's layout) that press it.
QString tMainForm::stepWord(PadIndex pad) {
    if (pad < 1 || pad > PadCount)
        return {};
    const QString name = QString::fromUtf8(PadLooks[static_cast<std::size_t>(pad)].accessibleName);
    return name.section(QLatin1Char(','), 0, 0);
}

void tMainForm::tellNewGame() {
    // Start! has just gone: the focus goes where the pads are played, not to the menu bar.
    if (!qobject_cast<PadPanel*>(QApplication::focusWidget()))
        Btn1->setFocus(Qt::OtherFocusReason);
    announcer->announce(QStringLiteral("Új teszt"));
}

void tMainForm::tellStep(PadIndex pad) {
    announcer->announce(stepWord(pad));
}

// The sequence has been shown: presses count from now on. Without it a player who cannot see the
// last step go dark presses too early, and the press is lost without a word.
void tMainForm::tellTurn() {
    announcer->announce(QStringLiteral("Ön jön"));
}

void tMainForm::tellPress(PadIndex pad) {
    announcer->announce(QStringLiteral("%1, %2 pont").arg(stepWord(pad)).arg(Score));
}

void tMainForm::tellGameOver() {
    announcer->announce(QStringLiteral("Vége, %1 pont").arg(Score));
}

void tMainForm::tellSetting(const QAction* item) {
    if (item->data().isValid()) {
        announcer->announce(
            QStringLiteral("%1: %2").arg(caption(mSpeed->menuAction()), caption(item)));
        return;
    }
    announcer->announce(QStringLiteral("%1: %2").arg(
        caption(item),
        item->isChecked() ? QStringLiteral("bekapcsolva") : QStringLiteral("kikapcsolva")));
}

void tMainForm::tellSoundFailed() {
    announcer->announce(QStringLiteral("A hangjelzés nem kapcsolható be"));
}

void tMainForm::openMenuBar() {
    MainMenu1->setActiveAction(mGame->menuAction());
}
