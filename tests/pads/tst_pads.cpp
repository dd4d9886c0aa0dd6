// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pads: their colours and bevels as drawn, and the mouse and keyboard input that presses them.
#include "support/TestSupport.h"

#include "pads/PadPanel.h"
#include "pads/PadTable.h"

#include <QAction>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace TestSupport;

namespace {

// A form in the player's turn of round 1.
std::unique_ptr<tMainForm> formInAnswer() {
    auto form = makeForm();
    form->StartClick();
    tickUntilAnswer(*form);
    return form;
}

// A form whose round 1 has been played, now in the player's turn of round 2.
std::unique_ptr<tMainForm> formInRoundTwo() {
    auto form = formInAnswer();
    playRound(*form);
    tickUntilAnswer(*form);
    return form;
}

QRgb pixel(const QImage& image, QPoint p) {
    return image.pixel(p) & 0xffffff;
}

void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint local) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Records the keys that reach it, to show which keys the window consumed.
class KeySpy : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

bool sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
             quint32 scanCode = 0, bool autoRepeat = false) {
    QKeyEvent event(type, key, mods, scanCode, 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

class PadsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearErrors(); }

    // Catches wrong colours, a bevel drawn the wrong way round, or a pad that never repaints.
    void colourAndBevelAsDrawn_data() {
        QTest::addColumn<int>("pad");
        for (int pad = 1; pad <= PadCount; ++pad)
            QTest::addRow("pad %d", pad) << pad;
    }
    void colourAndBevelAsDrawn() {
        QFETCH(int, pad);
        auto form = makeForm();
        form->show();
        PadPanel* panel = form->Pads[pad];
        const QRect area(panel->mapTo(form.get(), QPoint(0, 0)), panel->size());
        const QColor light = panel->palette().color(QPalette::Light);
        const QColor shadow = panel->palette().color(QPalette::Dark);
        QVERIFY(light != shadow);

        QImage image = form->grab(area).toImage();
        QCOMPARE(pixel(image, QPoint(54, 60)), PadLooks[pad].unlit & 0xffffff);
        QCOMPARE(pixel(image, QPoint(1, 40)), light.rgb() & 0xffffff);
        QCOMPARE(pixel(image, QPoint(107, 40)), shadow.rgb() & 0xffffff);
        QCOMPARE(pixel(image, QPoint(2, 40)), PadLooks[pad].unlit & 0xffffff);

        form->PressPad(panel);
        image = form->grab(area).toImage();
        QCOMPARE(pixel(image, QPoint(54, 60)), PadLooks[pad].lit & 0xffffff);
        QCOMPARE(pixel(image, QPoint(1, 40)), shadow.rgb() & 0xffffff);
        QCOMPARE(pixel(image, QPoint(107, 40)), light.rgb() & 0xffffff);

        form->ReleasePad(panel);
        image = form->grab(area).toImage();
        QCOMPARE(pixel(image, QPoint(54, 60)), PadLooks[pad].unlit & 0xffffff);
        QCOMPARE(pixel(image, QPoint(0, 0)), light.rgb() & 0xffffff);
    }

    void captionsFollowKeyboardControl() {
        auto form = makeForm();
        const QFontInfo info(form->Btn1->font());
        QCOMPARE(info.family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(info.pixelSize(), 43);
        QVERIFY(info.bold());
        form->ShowPadCaptions(true);
        QCOMPARE(form->Btn1->caption() + form->Btn2->caption() + form->Btn3->caption() +
                     form->Btn4->caption(),
                 QStringLiteral("8624"));
        form->ShowPadCaptions(false);
        QCOMPARE(form->Btn3->caption(), QStringLiteral(" "));
    }

    // Catches input acted on outside the player's turn.
    void pressesOutsideTheTurnDoNothing_data() {
        QTest::addColumn<int>("ticks");
        QTest::newRow("idle") << -1;
        QTest::newRow("pause before the first step") << 3;
        QTest::newRow("step lit") << 10;
        QTest::newRow("dark after the last step") << 14;
    }
    void pressesOutsideTheTurnDoNothing() {
        QFETCH(int, ticks);
        auto form = makeForm();
        if (ticks >= 0) {
            form->StartClick();
            tick(*form, ticks);
        }
        const GamePhase phase = form->Phase;
        QVERIFY(phase != gpAnswer);
        for (PadIndex pad = 1; pad <= PadCount; ++pad) {
            const QColor before = form->Pads[pad]->color();
            QTest::mousePress(form->Pads[pad], Qt::LeftButton);
            QVERIFY(!form->Pads[pad]->lowered());
            QCOMPARE(form->Pads[pad]->color(), before);
            QTest::mouseRelease(form->Pads[pad], Qt::LeftButton);
        }
        QCOMPARE(form->Phase, phase);
        QCOMPARE(form->Score, 0);
    }

    // A pad pressed in the last dark stretch never sank, but its release in the turn counts.
    void releaseInTheTurnIsJudgedAfterAnEarlyPress() {
        auto form = makeForm();
        form->StartClick();
        tick(*form, 16); // the last tick of the dark stretch after the only step
        PadPanel* right = form->Pads[rightPad(*form, 1)];
        QTest::mousePress(right, Qt::LeftButton);
        QVERIFY(!right->lowered());
        tick(*form, 1);
        QCOMPARE(form->Phase, gpAnswer);
        QTest::mouseRelease(right, Qt::LeftButton);
        QCOMPARE(form->Score, 1);
    }

    void releaseAfterRestartIsNotJudged() {
        auto form = formInAnswer();
        PadPanel* wrong = form->Pads[wrongPad(*form, 1)];
        QTest::mousePress(wrong, Qt::LeftButton);
        QVERIFY(wrong->lowered());
        form->mGameNew->trigger();
        QVERIFY(!wrong->lowered());
        QTest::mouseRelease(wrong, Qt::LeftButton);
        QCOMPARE(form->Phase, gpShowDark); // the fresh game goes on, nothing was judged
        QCOMPARE(form->SeqPos, 0);
    }

    // Where each button's release lands: the left button keeps its pad; the others judge
    // whatever pad is under the pointer, or nothing.
    void releaseGoesWhereTheButtonSays_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("releaseOver"); // a pad number, or 0 for off the pads
        QTest::addColumn<bool>("judgesPressedPad");
        QTest::addColumn<bool>("judgesOtherPad");
        QTest::newRow("left, off the pads") << int(Qt::LeftButton) << 0 << true << false;
        QTest::newRow("left, over another pad") << int(Qt::LeftButton) << 1 << true << false;
        QTest::newRow("right, over another pad") << int(Qt::RightButton) << 1 << false << true;
        QTest::newRow("right, off the pads") << int(Qt::RightButton) << 0 << false << false;
        QTest::newRow("middle, over another pad") << int(Qt::MiddleButton) << 1 << false << true;
    }
    void releaseGoesWhereTheButtonSays() {
        QFETCH(int, button);
        QFETCH(int, releaseOver);
        QFETCH(bool, judgesPressedPad);
        QFETCH(bool, judgesOtherPad);
        auto form = formInAnswer();
        form->show();
        const PadIndex right = rightPad(*form, 1);
        const PadIndex other = right % PadCount + 1;
        // Pressing the other pad, the "other" release target is the right one, and vice versa:
        // the judged pad is right exactly when the release judges the right pad.
        PadPanel* pressed = form->Pads[judgesPressedPad ? right : other];
        PadPanel* target = form->Pads[judgesPressedPad ? other : right];
        const QPoint releaseAt = releaseOver
                                     ? pressed->mapFrom(form.get(), target->geometry().center())
                                     : pressed->mapFrom(form.get(), QPoint(2, 350));
        const auto b = static_cast<Qt::MouseButton>(button);
        sendMouse(pressed, QEvent::MouseButtonPress, b, QPoint(50, 40));
        QVERIFY(pressed->lowered());
        sendMouse(pressed, QEvent::MouseButtonRelease, b, releaseAt);

        if (judgesPressedPad || judgesOtherPad) {
            QCOMPARE(form->Score, 1); // the right pad was judged
            QCOMPARE(form->Phase, gpShowDark);
        } else {
            QCOMPARE(form->Score, 0); // nothing judged: the turn goes on
            QCOMPARE(form->Phase, gpAnswer);
            QCOMPARE(form->SeqPos, 0);
            QVERIFY(pressed->lowered()); // stays down and lit until raised again
            QCOMPARE(pressed->color(), QColor::fromRgb(PadLooks[pressed->Tag()].lit));
        }
    }

    // Catches a double click that swallows its second press.
    void doubleClickIsTwoPressesAndTwoReleases() {
        auto form = makeForm();
        form->StartClick();
        // Play on until the newest step repeats the one before it.
        for (;;) {
            QVERIFY(tickUntilAnswer(*form) > 0);
            const int n = form->SeqLength;
            if (n >= 2 && form->SequenceAt(n - 1) == form->SequenceAt(n))
                break;
            playRound(*form);
        }
        const int n = form->SeqLength;
        const int before = form->Score;
        for (int p = 1; p <= n - 2; ++p)
            clickPad(*form, rightPad(*form, p));
        PadPanel* pad = form->Pads[rightPad(*form, n)];
        sendMouse(pad, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
        sendMouse(pad, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 10));
        QCOMPARE(form->SeqPos, n - 1);
        sendMouse(pad, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(10, 10));
        QVERIFY(pad->lowered());
        sendMouse(pad, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 10));
        QCOMPARE(form->Score, before + n);
        QCOMPARE(form->SeqLength, n + 1); // the round was complete
    }

    // Every control key of every pad, with the modifiers that must not matter.
    void controlKeysPressTheirPads_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("pad");
        const auto kp = int(Qt::KeypadModifier);
        for (PadIndex pad = 1; pad <= PadCount; ++pad) {
            const PadKeys& k = PadKeyTable[pad];
            QTest::addRow("digit, pad %d", pad) << int(k.digit) << 0 << quint32(0) << pad;
            QTest::addRow("arrow, pad %d", pad) << int(k.arrow) << 0 << quint32(0) << pad;
            QTest::addRow("keypad with NumLock, pad %d", pad)
                << int(k.digit) << kp << quint32(0) << pad;
            QTest::addRow("keypad without NumLock, pad %d", pad)
                << int(k.arrow) << kp << quint32(0) << pad;
        }
        QTest::newRow("Shift+8 by its physical key")
            << int(Qt::Key_Asterisk) << int(Qt::ShiftModifier) << quint32(9 + 8) << 1;
        QTest::newRow("Shift+2 on a Hungarian layout")
            << int(Qt::Key_QuoteDbl) << int(Qt::ShiftModifier) << quint32(3 + 8) << 3;
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << quint32(0) << 1;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << quint32(0) << 4;
    }
    void controlKeysPressTheirPads() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(int, pad);
        DialogCloser closer; // a wrong pad in round 2 ends a game worth a place in the table
        auto form = formInRoundTwo();
        form->mKeys->setChecked(true);
        auto* spy = new KeySpy(form->centralWidget());
        spy->setFocusPolicy(Qt::StrongFocus);
        spy->setFocus();
        const auto mods = Qt::KeyboardModifiers(modifiers);

        sendKey(spy, QEvent::KeyPress, key, mods, scanCode);
        QVERIFY(form->Pads[pad]->lowered());
        sendKey(spy, QEvent::KeyRelease, key, mods, scanCode);
        QVERIFY(!form->Pads[pad]->lowered());
        QCOMPARE(spy->keys, 0);    // consumed: the focused control never saw them
        QCOMPARE(form->SeqPos, 1); // judged once, right or wrong
        QCOMPARE(form->Phase, rightPad(*form, 1) == pad ? gpAnswer : gpIdle);
    }

    void keysDoNothingWhenKeyboardControlIsOff() {
        auto form = formInAnswer();
        auto* spy = new KeySpy(form->centralWidget());
        spy->setFocusPolicy(Qt::StrongFocus);
        spy->setFocus();
        for (int key :
             {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_8, Qt::Key_2}) {
            sendKey(spy, QEvent::KeyPress, key, Qt::NoModifier);
            sendKey(spy, QEvent::KeyRelease, key, Qt::NoModifier);
        }
        QCOMPARE(spy->keys, 12); // passed on unchanged
        QCOMPARE(form->Phase, gpAnswer);
        QCOMPARE(form->SeqPos, 0);
    }

    // Catches an X11 auto-repeat release judged as a real one.
    void heldKeyPressesAgainAndIsJudgedOnce() {
        auto form = formInRoundTwo();
        form->mKeys->setChecked(true);
        const PadIndex pad = rightPad(*form, 1);
        const int key = PadKeyTable[pad].arrow;
        QWidget* target = form.get();
        sendKey(target, QEvent::KeyPress, key, Qt::NoModifier);
        for (int i = 0; i < 3; ++i) {
            sendKey(target, QEvent::KeyRelease, key, Qt::NoModifier, 0, true);
            QCOMPARE(form->SeqPos, 0);
            form->SetPadLight(pad, false); // a repeated press lights the pad anew
            sendKey(target, QEvent::KeyPress, key, Qt::NoModifier, 0, true);
            QVERIFY(form->Pads[pad]->lowered());
            QCOMPARE(form->Pads[pad]->color(), QColor::fromRgb(PadLooks[pad].lit));
        }
        sendKey(target, QEvent::KeyRelease, key, Qt::NoModifier);
        QCOMPARE(form->SeqPos, 1);
        QCOMPARE(form->Score, 2);
    }

    // A second pad still held when a wrong release ends the game stays down and is not judged.
    void padHeldAtGameEndStaysDown() {
        auto form = formInAnswer();
        form->mKeys->setChecked(true);
        const PadIndex wrong = wrongPad(*form, 1);
        const PadIndex held = wrong % PadCount + 1;
        sendKey(form.get(), QEvent::KeyPress, PadKeyTable[held].arrow, Qt::NoModifier);
        QTest::mousePress(form->Pads[wrong], Qt::LeftButton);
        QTest::mouseRelease(form->Pads[wrong], Qt::LeftButton);
        QCOMPARE(form->Phase, gpIdle);
        QVERIFY(form->Pads[held]->lowered());
        QVERIFY(!form->Pads[wrong]->lowered());
        sendKey(form.get(), QEvent::KeyRelease, PadKeyTable[held].arrow, Qt::NoModifier);
        QVERIFY(form->Pads[held]->lowered()); // not released outside the turn
        form->StartClick();
        QVERIFY(!form->Pads[held]->lowered());
    }
};

MNEMORA_TEST_MAIN(PadsTest)
#include "tst_pads.moc"
