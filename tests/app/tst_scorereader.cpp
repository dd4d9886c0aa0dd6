// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The score as a screen reader gets it: read back over the AT-SPI bus by another program.
#include "support/TestSupport.h"

#include <QAccessible>
#include <QProcess>
#include <QStandardPaths>

using namespace TestSupport;

namespace {

// Lines that Qt's accessibility bridge writes during the test (it warns about events that a
// screen reader cannot follow).
QStringList& bridgeMessages() {
    static QStringList messages;
    return messages;
}

QtMessageHandler previousHandler = nullptr;

void recordBridgeMessages(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
    if (context.category && qstrncmp(context.category, "qt.accessibility", 16) == 0)
        bridgeMessages().append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class ScoreReaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs X11 and the AT-SPI bus (run-with-atspi.sh)");
        // pyatspi comes from the system's package, which only the system's interpreter sees; a
        // python3 earlier on PATH (pyenv, a virtual environment) would skip the test for nothing.
        python_ =
            QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python_.isEmpty())
            python_ = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python_.isEmpty() ||
            QProcess::execute(python_, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}))
            QSKIP("python3-pyatspi is not installed");
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000),
                 "Qt's AT-SPI bridge did not start");
        previousHandler = qInstallMessageHandler(recordBridgeMessages);
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // Catches a score label that offers a screen reader its name alone: no value and no text
    // over the bus, and the bridge complaining of a value change it cannot read at each point.
    void scoreIsReadOverTheBus() {
        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->StartClick();
        QVERIFY(tickUntilAnswer(*form) > 0);
        playRound(*form);
        QCOMPARE(form->Score, 1);
        QCOMPARE(readScore(), QStringLiteral("Pontszám\t1\t1"));
        QVERIFY(tickUntilAnswer(*form) > 0);
        playRound(*form);
        QCOMPARE(form->Score, 3);
        QCOMPARE(readScore(), QStringLiteral("Pontszám\t3\t3"));
        QCOMPARE(bridgeMessages(), QStringList());
    }

private:
    // Name, value and text of the score label, as another program reads them over the bus. This
    // process answers the reader's calls from its event loop, which runs while it waits.
    QString readScore() {
        QProcess reader;
        reader.start(python_, {QStringLiteral(MNEMORA_READ_SCORE_SCRIPT),
                               QString::number(QCoreApplication::applicationPid()),
                               QStringLiteral("Pontszám")});
        if (!reader.waitForStarted())
            return QStringLiteral("(reader did not start)");
        if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000))
            return QStringLiteral("(reader did not finish)");
        if (reader.exitCode() != 0)
            return QString::fromUtf8(reader.readAllStandardError()).trimmed();
        return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    }

    QString python_;
};

MNEMORA_TEST_MAIN(ScoreReaderTest)
#include "tst_scorereader.moc"
