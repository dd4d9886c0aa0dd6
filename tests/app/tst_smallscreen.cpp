// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a screen too small for its usual place: moved just enough to be all seen.
#include "app/ScreenFit.h"
#include "support/TestSupport.h"

#include <QScreen>

using namespace TestSupport;

class SmallScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Run with a virtual screen smaller than 192 + the window's width and 114 + its height
    // (CTest hands the offscreen platform a screen of 480 x 460).
    void windowMovesJustEnoughToFit() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect frame = form->frameGeometry();
        if (available.width() >= 192 + frame.width() && available.height() >= 114 + frame.height())
            QSKIP("the screen is large enough for the usual place; run through CTest");
        qInfo() << "screen" << available << "window frame" << frame;
        QVERIFY2(available.contains(frame), "all of the window is on the screen");
        // Just enough: each edge that had to move now touches the screen's edge.
        QCOMPARE(frame.left(), std::min(192, available.right() + 1 - frame.width()));
        QCOMPARE(frame.top(), std::min(114, available.bottom() + 1 - frame.height()));
    }

    void placeFollowsTheAvailableArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        // A frame of 357 x 420.
        QTest::newRow("fits") << QRect(0, 0, 1024, 768) << QPoint(192, 114);
        QTest::newRow("exactly fits") << QRect(0, 0, 192 + 357, 114 + 420) << QPoint(192, 114);
        QTest::newRow("too narrow") << QRect(0, 0, 500, 768) << QPoint(500 - 357, 114);
        QTest::newRow("too low") << QRect(0, 0, 1024, 480) << QPoint(192, 480 - 420);
        QTest::newRow("panel on top, too low") << QRect(0, 40, 1024, 480) << QPoint(192, 100);
        QTest::newRow("smaller than the window") << QRect(0, 30, 300, 300) << QPoint(0, 30);
        QTest::newRow("second screen to the left") << QRect(-800, 0, 800, 600) << QPoint(-357, 114);
    }
    // Catches a window pushed off the top or left edge, or moved further than needed.
    void placeFollowsTheAvailableArea() {
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(fitOnScreen(QPoint(192, 114), QSize(357, 420), available), place);
    }
};

MNEMORA_TEST_MAIN(SmallScreenTest)
#include "tst_smallscreen.moc"
