// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen-reader player is told in words and where the focus goes: a whole game, the menu.
#include "app/Announcer.h"
#include "pads/PadPanel.h"
#include "results/ResultsDriving.h"
#include "results/TopForm.h"
#include "support/AccessibilityRecording.h"
#include "support/RecordingMidiPort.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>

using namespace TestSupport;

namespace {

// The messages announced since the spy was made (or last taken).
QStringList taken(QSignalSpy& spy) {
    QStringList messages;
    for (const QList<QVariant>& call : std::as_const(spy))
        messages.append(call.at(0).toString());
    spy.clear();
    return messages;
}

// The words a player hears for the steps p = 1..SeqLength of the current round.
QStringList stepWords(const tMainForm& form) {
    QStringList words;
    for (int p = 1; p <= form.SeqLength; ++p)
        words.append(tMainForm::stepWord(form.SequenceAt(p)));
    return words;
}

// What a player hears while a round is shown: its steps, then that it is their turn.
QStringList roundWords(const tMainForm& form) {
    return stepWords(form) << QStringLiteral("Ön jön");
}

MainFormDevices midiDevice(bool opens) {
    auto log = std::make_shared<MidiLog>();
    log->openSucceeds = opens;
    MainFormDevices devices = silentDevices();
    devices.midiPort = [log] { return std::make_unique<RecordingMidiPort>(log); };
    return devices;
}

// The accessibility events recorded since the last call, forgotten afterwards.
QList<QAccessibleEvent*> takeEvents() {
    QList<QAccessibleEvent*> events = QTestAccessibility::events();
    QTestAccessibility::clearEvents();
    return events;
}

void forget(const QList<QAccessibleEvent*>& events) {
    qDeleteAll(events);
}

} // namespace

class AnnouncementsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { recordAccessibilityEvents(); }
    void init() {
        clearErrors();
        forget(takeEvents());
    }
    // The recorded events are the test's to free, also those of the windows a test closes.
    void cleanup() { forget(takeEvents()); }
    void cleanupTestCase() { forget(takeEvents()); }

    // Catches a message sent in a way that Qt's AT-SPI bridge drops (an alert, a name change
    // without the name) or that a screen reader speaks with a role word before it: each message
    // is the showing of a notification in a status bar, named by the message, and the next
    // message leaves the last one's name alone until a screen reader has had time to read it.
    void messageIsANotificationShownInAStatusBar() {
        if (!QAccessible::isActive())
            QSKIP("no accessibility bridge on this platform; tests/app/run-with-atspi.sh has one");
        auto form = makeForm();
        forget(takeEvents());
        form->announcer->announce(QStringLiteral("Felső"));
        QWidget* first = form->announcer->notice();
        form->announcer->announce(QStringLiteral("Bal"));
        QWidget* second = form->announcer->notice();
        QVERIFY(first != second);
        const QList<QAccessibleEvent*> events = takeEvents();
        QStringList shown;
        for (const QAccessibleEvent* event : events) {
            if (event->type() != QAccessible::ObjectShow)
                continue;
            QAccessibleInterface* iface = event->accessibleInterface();
            QCOMPARE(iface->role(), QAccessible::Notification);
            QCOMPARE(iface->parent()->role(), QAccessible::StatusBar);
            shown.append(iface->text(QAccessible::Name));
        }
        forget(events);
        QCOMPARE(shown, (QStringList{QStringLiteral("Felső"), QStringLiteral("Bal")}));
    }

    // Catches the score label telling a screen reader of a new name at every point (its name
    // stays "Pontszám"; the value and the text tell the score).
    void scoreChangesSendNoNameChange() {
        if (!QAccessible::isActive())
            QSKIP("no accessibility bridge on this platform; tests/app/run-with-atspi.sh has one");
        auto form = makeForm();
        form->StartClick();
        QVERIFY(tickUntilAnswer(*form) > 0);
        forget(takeEvents());
        clickPad(*form, rightPad(*form, 1));
        const QList<QAccessibleEvent*> events = takeEvents();
        int nameChanges = 0;
        bool valueChanged = false;
        for (const QAccessibleEvent* event : events) {
            if (event->object() != form->CtrLbl)
                continue;
            nameChanges += event->type() == QAccessible::NameChanged;
            valueChanged |= event->type() == QAccessible::ValueChanged;
        }
        forget(events);
        QCOMPARE(nameChanges, 0);
        QVERIFY(valueChanged);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->CtrLbl)->text(QAccessible::Name),
                 QStringLiteral("Pontszám"));
    }

    // Catches a game that a player without sight cannot follow: a step, a press or the end not
    // told, the idle cycle chattering, or the words not matching the pads actually lit.
    void wholeGameIsToldInWords() {
        auto form = makeForm();
        QSignalSpy spy(form->announcer, &Announcer::announced);
        tick(*form, 24);
        QCOMPARE(taken(spy), QStringList()); // the idle cycle says nothing

        form->StartClick();
        QCOMPARE(taken(spy), QStringList{QStringLiteral("Új teszt")});
        QVERIFY(tickUntilAnswer(*form) > 0);
        QCOMPARE(taken(spy), roundWords(*form));
        clickPad(*form, rightPad(*form, 1));
        QCOMPARE(taken(spy), QStringList{QStringLiteral("%1, 1 pont").arg(stepWords(*form).at(0))});

        QVERIFY(tickUntilAnswer(*form) > 0);
        const QStringList round2 = stepWords(*form);
        QCOMPARE(round2.size(), 2);
        QCOMPARE(taken(spy), roundWords(*form));
        playRound(*form);
        QCOMPARE(taken(spy), (QStringList{QStringLiteral("%1, 2 pont").arg(round2.at(0)),
                                          QStringLiteral("%1, 3 pont").arg(round2.at(1))}));

        QVERIFY(tickUntilAnswer(*form) > 0);
        spy.clear();
        DialogCloser closer;
        clickPad(*form, wrongPad(*form, 1));
        QCOMPARE(closer.closed(), 1); // the name box came up first
        QCOMPARE(taken(spy), QStringList{QStringLiteral("Vége, 3 pont")});
    }

    // Catches a game over with no result for the table passing in silence.
    void gameOverWithoutAResultIsToldToo() {
        auto form = makeForm();
        QSignalSpy spy(form->announcer, &Announcer::announced);
        form->StartClick();
        QVERIFY(tickUntilAnswer(*form) > 0);
        spy.clear();
        clickPad(*form, wrongPad(*form, 1));
        QCOMPARE(taken(spy), QStringList{QStringLiteral("Vége, 0 pont")});
    }

    // Catches the focus left on the hidden Start! button or the menu bar during a game, pads that
    // Tab never reaches (their key hints then never read), and a focus not given back to Start!.
    void focusFollowsTheGame() {
        auto form = makeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            QSKIP("the window system here activates no window (X11 without a window manager)");
        QCOMPARE(QApplication::focusWidget(), form->StartBtn);
        QTest::keyClick(form->StartBtn, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Btn1);
        QTest::keyClick(form->Btn1, Qt::Key_Tab);
        QVERIFY(qobject_cast<PadPanel*>(QApplication::focusWidget()));
        form->StartBtn->setFocus();

        QTest::keyClick(form.get(), Qt::Key_F2);
        QVERIFY(form->StartBtn->isHidden());
        QCOMPARE(QApplication::focusWidget(), form->Btn1);
        QVERIFY(tickUntilAnswer(*form) > 0);
        clickPad(*form, wrongPad(*form, 1));
        QCOMPARE(QApplication::focusWidget(), form->StartBtn);
    }

    void tickingConfirmsTheNewState_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("told");
        QTest::newRow("keys on") << "mKeys"
                                 << "Billentyűk: bekapcsolva";
        QTest::newRow("slow") << "mSpeedLow"
                              << "Sebesség: Lassú";
        QTest::newRow("fast") << "mSpeedHigh"
                              << "Sebesség: Gyors";
    }
    // Catches a tick in the menu whose result a screen-reader player cannot know.
    void tickingConfirmsTheNewState() {
        QFETCH(QString, item);
        QFETCH(QString, told);
        auto form = makeForm();
        QSignalSpy spy(form->announcer, &Announcer::announced);
        QAction* action = item == QLatin1String("mKeys")       ? form->mKeys
                          : item == QLatin1String("mSpeedLow") ? form->mSpeedLow
                                                               : form->mSpeedHigh;
        action->trigger();
        QCOMPARE(taken(spy), QStringList{told});
        if (action == form->mKeys) {
            action->trigger();
            QCOMPARE(taken(spy), QStringList{QStringLiteral("Billentyűk: kikapcsolva")});
        }
    }

    // Catches a failure to switch sound on that a screen-reader player never learns of (the
    // window shows nothing of it), and a failure told although sound did come on.
    void soundThatCannotStartIsTold() {
        auto form = makeForm(midiDevice(false));
        QSignalSpy spy(form->announcer, &Announcer::announced);
        form->mSound->trigger();
        QVERIFY(!form->mSound->isChecked());
        QCOMPARE(taken(spy), QStringList{QStringLiteral("A hangjelzés nem kapcsolható be")});
        QVERIFY(errors().isEmpty()); // nothing visible

        auto working = makeForm(midiDevice(true));
        QSignalSpy told(working->announcer, &Announcer::announced);
        working->mSound->trigger();
        QVERIFY(working->mSound->isChecked());
        QCOMPARE(taken(told), QStringList{QStringLiteral("Hangjelzés: bekapcsolva")});
    }

    // Catches F10 doing nothing, where the classic desktop opens the menu bar.
    void f10OpensTheMenuBar() {
        auto form = makeForm();
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            QSKIP("the window system here activates no window (X11 without a window manager)");
        QTest::keyClick(form->StartBtn, Qt::Key_F10);
        QCOMPARE(form->MainMenu1->activeAction(), form->mGame->menuAction());
        QTRY_VERIFY(form->mGame->isVisible());
        form->mGame->hide();
    }

    // Catches a results window that a screen reader opens on row 1 (or on OK alone) instead of
    // the player's own row, and one that keeps telling an old row when opened from the menu.
    void resultsWindowTellsThePlayersRow() {
        ResultsDriving::Windows windows;
        windows.setTable({QStringLiteral("Bea:9"), QStringLiteral("Anna:4")});
        tTopForm& top = *windows.top;
        QString told;
        whenModal([&](QWidget* dialog) {
            told = top.BitBtn1->accessibleDescription();
            dialog->close();
        });
        top.ShowResults(2);
        QVERIFY2(told.startsWith(QStringLiteral("2.")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Anna, 4 pont")), qPrintable(told));
        whenModal([&](QWidget* dialog) {
            told = top.BitBtn1->accessibleDescription();
            dialog->close();
        });
        top.ShowResults(0);
        QCOMPARE(told, QString());
    }
};

MNEMORA_TEST_MAIN(AnnouncementsTest)
#include "tst_announcements.moc"
