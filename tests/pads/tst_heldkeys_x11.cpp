// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Held control keys through a real X server: xdotool holds an arrow key and the server repeats it.
#include "pads/PadTable.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>

using namespace TestSupport;

namespace {

// Counts the presses and releases of one key as the window receives them from the server.
class KeyCounter : public QObject {
public:
    explicit KeyCounter(Qt::Key key) : key_(key) { qApp->installEventFilter(this); }
    ~KeyCounter() override { qApp->removeEventFilter(this); }

    void reset() { presses = releases = 0; }

    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each key event reaches the window first and is then passed to the focused widget.
        if (!qobject_cast<QWindow*>(watched))
            return false;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        if (static_cast<QKeyEvent*>(event)->key() != key_)
            return false;
        ++(event->type() == QEvent::KeyPress ? presses : releases);
        return false;
    }

private:
    Qt::Key key_;
};

// xdotool's names of the arrow keys, by pad.
const char* const ArrowNames[] = {"", "Up", "Right", "Down", "Left"};

} // namespace

class HeldKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run-on-x11.sh runs it under Xvfb)");
        xdotool_ = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool_.isEmpty())
            QSKIP("xdotool is not installed (Debian package xdotool)");
    }
    // A key left down by a failed check would repeat into the next test.
    void cleanup() {
        if (!heldKey_.isEmpty())
            QProcess::execute(xdotool_, {QStringLiteral("keyup"), heldKey_});
        heldKey_.clear();
    }

    // Catches a release that the server sends between two repeated presses being judged: on a
    // busy machine Qt cannot always tell it from the key-up, and the game ended after one step.
    // Each hold lasts about a second of the server's own repeat; each must give one judged
    // release, at the key-up, and the window must see no release before it.
    void heldKeyIsJudgedOnceAtItsKeyUp() {
        constexpr int Holds = 20;
        // Repeats start 660 ms after the press and come every 40 ms on a default X server.
        constexpr int PressesPerHold = 9;
        auto form = makeForm();
        form->mKeys->setChecked(true);
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        int judgedEarly = 0;
        int releasesWhileHeld = 0;
        int notJudgedOnce = 0;
        for (int hold = 0; hold < Holds; ++hold) {
            form->StartClick();
            QVERIFY(tickUntilAnswer(*form) > 0);
            const PadIndex pad = rightPad(*form, 1);
            KeyCounter counter(PadKeyTable[static_cast<std::size_t>(pad)].arrow);
            heldKey_ = QString::fromLatin1(ArrowNames[pad]);
            QCOMPARE(QProcess::execute(xdotool_, {QStringLiteral("keydown"), heldKey_}), 0);
            QTRY_VERIFY_WITH_TIMEOUT(counter.presses >= PressesPerHold, 20000);
            if (form->Phase != gpAnswer || form->Score != 0)
                ++judgedEarly;
            if (counter.releases != 0)
                ++releasesWhileHeld;
            QCOMPARE(QProcess::execute(xdotool_, {QStringLiteral("keyup"), heldKey_}), 0);
            heldKey_.clear();
            QTRY_VERIFY_WITH_TIMEOUT(counter.releases > 0, 20000);
            // The key-up ends the round, and the game goes on.
            if (form->Score != 1 || form->Phase == gpIdle)
                ++notJudgedOnce;
        }
        QVERIFY2(judgedEarly == 0 && releasesWhileHeld == 0 && notJudgedOnce == 0,
                 qPrintable(QStringLiteral("of %1 holds: %2 judged before the key-up, %3 with a "
                                           "release while held, %4 not judged once at the key-up")
                                .arg(Holds)
                                .arg(judgedEarly)
                                .arg(releasesWhileHeld)
                                .arg(notJudgedOnce)));
    }

private:
    QString xdotool_;
    QString heldKey_;
};

MNEMORA_TEST_MAIN(HeldKeysTest)
#include "tst_heldkeys_x11.moc"
