// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pads: their colours and bevels as drawn, and the mouse and keyboard input that presses them.
#include "pads/PadPanel.h"
#include "pads/PadTable.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>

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

// One step of a mouse script: "press R B" presses the right button over pad B.
// Buttons: L, R, M, Back, Fwd. Places: A (the right pad of step 1), B (a wrong pad), bg (the
// window's background), label (the score label), out (off the window).
struct MouseStep {
    bool press;
    Qt::MouseButton button;
    QString place;
};

QList<MouseStep> parseScript(const QString& script) {
    const std::map<QString, Qt::MouseButton> buttons{{"L", Qt::LeftButton},
                                                     {"R", Qt::RightButton},
                                                     {"M", Qt::MiddleButton},
                                                     {"Back", Qt::BackButton},
                                                     {"Fwd", Qt::ForwardButton}};
    QList<MouseStep> steps;
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList words = step.split(' ', Qt::SkipEmptyParts);
        steps.append({words[0] == "press", buttons.at(words[1]), words[2]});
    }
    return steps;
}

// Where a place of a mouse script lies, in the window's coordinates.
QPoint placePoint(const tMainForm& form, const QString& place, PadIndex a, PadIndex b) {
    if (place == "A")
        return padPoint(form, a);
    if (place == "B")
        return padPoint(form, b);
    if (place == "bg")
        return form.centralWidget()->mapTo(&form, QPoint(2, 350));
    if (place == "label")
        return form.CtrLbl->mapTo(&form, form.CtrLbl->rect().center());
    return QPoint(form.width() + 40, form.height() / 2); // off the window
}

// Counts the double clicks that a window's widgets are offered.
class DoubleClickSpy : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick)
            ++count;
        return false;
    }
};

// Records the keys that reach it, to show which keys the window consumed.
class KeySpy : public QWidget {
public:
    using QWidget::QWidget;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

// scanCode is what X11 and Wayland report for the physical key, virtualKey what Windows does;
// an event carries both, and each platform's build reads its own.
bool sendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
             quint32 scanCode = 0, bool autoRepeat = false, quint32 virtualKey = 0) {
    QKeyEvent event(type, key, mods, scanCode, virtualKey, 0, QString(), autoRepeat);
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
        QWindow* window = pointerWindow(*form);
        for (PadIndex pad = 1; pad <= PadCount; ++pad) {
            const QColor before = padColor(form->Pads[pad]);
            QTest::mousePress(window, Qt::LeftButton, {}, padPoint(*form, pad));
            QVERIFY(!form->Pads[pad]->lowered());
            QCOMPARE(padColor(form->Pads[pad]), before);
            QTest::mouseRelease(window, Qt::LeftButton, {}, padPoint(*form, pad));
        }
        QCOMPARE(form->Phase, phase);
        QCOMPARE(form->Score, 0);
    }

    // A pad pressed in the last dark stretch never sank, but its release in the turn counts.
    void releaseInTheTurnIsJudgedAfterAnEarlyPress() {
        auto form = makeForm();
        form->StartClick();
        tick(*form, 16); // the last tick of the dark stretch after the only step
        const PadIndex right = rightPad(*form, 1);
        QWindow* window = pointerWindow(*form);
        QTest::mousePress(window, Qt::LeftButton, {}, padPoint(*form, right));
        QVERIFY(!form->Pads[right]->lowered());
        tick(*form, 1);
        QCOMPARE(form->Phase, gpAnswer);
        QTest::mouseRelease(window, Qt::LeftButton, {}, padPoint(*form, right));
        QCOMPARE(form->Score, 1);
    }

    void releaseAfterRestartIsNotJudged() {
        auto form = formInAnswer();
        const PadIndex wrongIndex = wrongPad(*form, 1);
        PadPanel* wrong = form->Pads[wrongIndex];
        QWindow* window = pointerWindow(*form);
        QTest::mousePress(window, Qt::LeftButton, {}, padPoint(*form, wrongIndex));
        QVERIFY(wrong->lowered());
        form->mGameNew->trigger();
        QVERIFY(!wrong->lowered());
        QTest::mouseRelease(window, Qt::LeftButton, {}, padPoint(*form, wrongIndex));
        QCOMPARE(form->Phase, gpShowDark); // the fresh game goes on, nothing was judged
        QCOMPARE(form->SeqPos, 0);
    }

    // Mouse routing by the capture rule, through the window as a real pointer's events arrive.
    // A is the right pad of round 1, B a wrong one. Judged: "A" (score 1, the round is over),
    // "B" (the game is over), or "none" (the turn goes on); lowered: the pads still down then.
    void mouseFollowsTheCaptureRule_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("judged");
        QTest::addColumn<QString>("lowered");
        // The left button captures the mouse for the pad it pressed.
        QTest::newRow("left on A, released off the window") << "press L A; release L out"
                                                            << "A"
                                                            << "";
        QTest::newRow("left on A, released over B") << "press L A; release L B"
                                                    << "A"
                                                    << "";
        QTest::newRow("left on B, released over A") << "press L B; release L A"
                                                    << "B"
                                                    << "";
        // The right and middle buttons capture nothing: the release goes where the pointer is.
        QTest::newRow("right on B, released over A") << "press R B; release R A"
                                                     << "A"
                                                     << "";
        QTest::newRow("middle on B, released over A") << "press M B; release M A"
                                                      << "A"
                                                      << "";
        QTest::newRow("right on A, released off the pads") << "press R A; release R bg"
                                                           << "none"
                                                           << "A";
        QTest::newRow("middle on A, released off the window") << "press M A; release M out"
                                                              << "none"
                                                              << "A";
        // Right or middle held on one pad, then a left press on another: that one is pressed
        // and captures the mouse.
        QTest::newRow("right held on B, left click on A")
            << "press R B; press L A; release L A; release R A"
            << "A"
            << "";
        QTest::newRow("middle held on B, left click on A")
            << "press M B; press L A; release L A; release M A"
            << "A"
            << "";
        QTest::newRow("right held on A, left on B released off the window")
            << "press R A; press L B; release L out; release R out"
            << "B"
            << "A"; // the game ended on B; A, still held then, stays down
        QTest::newRow("right held on B, left on A released over B, right released off the pads")
            << "press R B; press L A; release L B; release R bg"
            << "A"
            << "";
        // Pressed off the pads, released over one: without a capture the pad is judged.
        QTest::newRow("right on the background, released over A") << "press R bg; release R A"
                                                                  << "A"
                                                                  << "";
        QTest::newRow("right on the label, released over A") << "press R label; release R A"
                                                             << "A"
                                                             << "";
        QTest::newRow("middle on the background, released over A") << "press M bg; release M A"
                                                                   << "A"
                                                                   << "";
        // The left button held on a pad keeps every event for that pad, the right click too.
        QTest::newRow("left held on A, right click over B")
            << "press L A; press R B; release R B; release L B"
            << "A"
            << "";
        QTest::newRow("left held on B, right click over A")
            << "press L B; press R A; release R A; release L A"
            << "B"
            << "";
        // The left button pressed off the pads captures for what it pressed there.
        QTest::newRow("left on the background, released over A") << "press L bg; release L A"
                                                                 << "none"
                                                                 << "";
        QTest::newRow("left on the label, released over A") << "press L label; release L A"
                                                            << "none"
                                                            << "";
        // The side buttons reach no control.
        QTest::newRow("back button on A") << "press Back A; release Back A"
                                          << "none"
                                          << "";
        QTest::newRow("forward button on A") << "press Fwd A; release Fwd A"
                                             << "none"
                                             << "";
        QTest::newRow("back held on B, left click on A")
            << "press Back B; press L A; release L A; release Back A"
            << "A"
            << "";
    }
    void mouseFollowsTheCaptureRule() {
        QFETCH(QString, script);
        QFETCH(QString, judged);
        QFETCH(QString, lowered);
        auto form = formInAnswer();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWindow* window = form->windowHandle();
        const PadIndex a = rightPad(*form, 1);
        const PadIndex b = wrongPad(*form, 1);

        for (const MouseStep& step : parseScript(script)) {
            const QPoint at = placePoint(*form, step.place, a, b);
            if (step.place == "out")
                QTest::ignoreMessage(QtWarningMsg,
                                     QRegularExpression("Mouse event at .* outside target window"));
            if (step.press)
                QTest::mousePress(window, step.button, {}, at);
            else
                QTest::mouseRelease(window, step.button, {}, at);
        }

        if (judged == "A") {
            QCOMPARE(form->Score, 1);
            QCOMPARE(form->Phase, gpShowDark);
        } else if (judged == "B") {
            QCOMPARE(form->Score, 0);
            QCOMPARE(form->Phase, gpIdle);
        } else {
            QCOMPARE(form->Phase, gpAnswer);
            QCOMPARE(form->SeqPos, 0);
        }
        QString down;
        for (PadIndex pad : {a, b})
            if (form->Pads[pad]->lowered())
                down += pad == a ? "A" : "B";
        QCOMPARE(down, lowered);
        // A pad left down stays lit until it is raised again.
        for (PadIndex pad : {a, b})
            if (form->Pads[pad]->lowered())
                QCOMPARE(padColor(form->Pads[pad]), QColor::fromRgb(PadLooks[pad].lit));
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
        DoubleClickSpy spy;
        QWindow* window = pointerWindow(*form);
        window->installEventFilter(&spy);
        QTest::mouseDClick(window, Qt::LeftButton, {}, padPoint(*form, rightPad(*form, n)));
        window->removeEventFilter(&spy);
        QCOMPARE(spy.count, 1); // Qt did see a double click
        QCOMPARE(form->Score, before + n);
        QCOMPARE(form->SeqLength, n + 1); // the round was complete
    }

    // Every control key of every pad, with the modifiers that must not matter.
    void controlKeysPressTheirPads_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<int>("pad");
        const auto kp = int(Qt::KeypadModifier);
        const quint32 none = 0;
        for (PadIndex pad = 1; pad <= PadCount; ++pad) {
            const PadKeyboardKeys& k = PadKeyTable[pad];
            QTest::addRow("digit, pad %d", pad) << int(k.digit) << 0 << none << none << pad;
            QTest::addRow("arrow, pad %d", pad) << int(k.arrow) << 0 << none << none << pad;
            QTest::addRow("keypad with NumLock, pad %d", pad)
                << int(k.digit) << kp << none << none << pad;
            QTest::addRow("keypad without NumLock, pad %d", pad)
                << int(k.arrow) << kp << none << none << pad;
        }
        // The digit row's physical keys: the kernel's key code plus 8 on Linux, the key's
        // virtual-key code ('8', '2') on Windows.
        QTest::newRow("Shift+8 by its physical key")
            << int(Qt::Key_Asterisk) << int(Qt::ShiftModifier) << quint32(9 + 8) << quint32(0x38)
            << 1;
        QTest::newRow("Shift+2 on a Hungarian layout")
            << int(Qt::Key_QuoteDbl) << int(Qt::ShiftModifier) << quint32(3 + 8) << quint32(0x32)
            << 3;
        QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier) << none << none
                                 << 1;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << none << none << 4;
    }
    void controlKeysPressTheirPads() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, virtualKey);
        QFETCH(int, pad);
        DialogCloser closer; // a wrong pad in round 2 ends a game worth a place in the table
        auto form = formInRoundTwo();
        form->mKeys->setChecked(true);
        auto* spy = new KeySpy(form->centralWidget());
        spy->setFocusPolicy(Qt::StrongFocus);
        spy->setFocus();
        const auto mods = Qt::KeyboardModifiers(modifiers);

        sendKey(spy, QEvent::KeyPress, key, mods, scanCode, false, virtualKey);
        QVERIFY(form->Pads[pad]->lowered());
        sendKey(spy, QEvent::KeyRelease, key, mods, scanCode, false, virtualKey);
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
            QCOMPARE(padColor(form->Pads[pad]), QColor::fromRgb(PadLooks[pad].lit));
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
        clickPad(*form, wrong);
        QCOMPARE(form->Phase, gpIdle);
        QVERIFY(form->Pads[held]->lowered());
        QVERIFY(!form->Pads[wrong]->lowered());
        sendKey(form.get(), QEvent::KeyRelease, PadKeyTable[held].arrow, Qt::NoModifier);
        QVERIFY(form->Pads[held]->lowered()); // not released outside the turn
        form->StartClick();
        QVERIFY(!form->Pads[held]->lowered());
    }

    void keyOfAKeylessPadMatchesNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::newRow("a key Qt cannot name") << int(Qt::Key_unknown) << 0u << 0u;
        QTest::newRow("key 0") << 0 << 0u << 0u;
        QTest::newRow("scan code 8, evdev 0") << int(Qt::Key_unknown) << 8u << 0u;
        QTest::newRow("no native codes") << int(Qt::Key_F13) << 0u << 0u;
    }
    // A pad row without keys (Qt::Key_unknown, codes 0) would catch every key that arrives with
    // no name or code: would catch a row without keys matching such keys.
    void keyOfAKeylessPadMatchesNothing() {
        QFETCH(int, key);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, virtualKey);
        const auto keys = std::to_array<PadKeyboardKeys>({
            {Qt::Key_unknown, Qt::Key_unknown, 0, 0},
            {Qt::Key_8, Qt::Key_Up, 0x38, 9},
            {Qt::Key_unknown, Qt::Key_unknown, 0, 0}, // a pad without keys
        });
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, scanCode, virtualKey, 0);
        const QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, 111 + 8, 0x26, 0);

        QCOMPARE(padForKey(event, keys), 0);
        QCOMPARE(padForKey(up, keys), 1);
    }
};

MNEMORA_TEST_MAIN(PadsTest)
#include "tst_pads.moc"
