// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Stopping the program from outside its window: a signal or the end of the session closes the
// main window the ordinary way and the settings are saved, also while the end-of-game dialogs
// are up; errors of such a close go to standard error. Part of it runs the real program.
#include "StoredSettings.h"
#include "app/ShutdownSignals.h"
#include "results/NameEntryDialog.h"
#include "results/TopForm.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

using namespace StoredSettings;
using namespace TestSupport;

namespace {

const QStringList StoredTable{QStringLiteral("\"Ctr1\"=dword:0000000a"),
                              QStringLiteral("\"Name1\"=\"Anna\"")};

// Which dialog of the end of a game is up when the close arrives.
enum class During { NameBox, ResultsWindow };

// How the close arrives.
enum class Request { Signal, SessionEnd, Window };

void requestClose(Request request, tMainForm& form) {
    switch (request) {
    case Request::Signal:
        ::raise(SIGTERM);
        break;
    case Request::SessionEnd: {
        // What the session manager sends when the session ends.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        break;
    }
    case Request::Window:
        // The window system holds its close box back while a modal dialog is up, but a close
        // of the window itself still reaches it.
        form.windowHandle()->close();
        break;
    }
}

// Whether the process has a handler for the signal (from its status in /proc).
// A line of the process's status file, such as "SigCgt" or "State", without its name.
QByteArray statusLine(qint64 pid, const QByteArray& name) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

bool inSignalMask(qint64 pid, const QByteArray& mask, int signalNumber) {
    return (statusLine(pid, mask).toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
}

bool catches(qint64 pid, int signalNumber) {
    return inSignalMask(pid, "SigCgt", signalNumber);
}

// The real program, run with the given environment (and set-up in the child before it starts),
// stopped by SIGTERM once it handles it; meanwhile() runs while it is up.
struct StoppedProgram {
    bool started = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QStringList reported; // its own lines on standard error, without the title
};

StoppedProgram runAndStop(const QProcessEnvironment& environment,
                          const std::function<void()>& childSetUp = {},
                          const QString& workingFolder = {},
                          const std::function<void()>& meanwhile = {}) {
    StoppedProgram result;
    QProcess program;
    program.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        program.setWorkingDirectory(workingFolder);
    if (childSetUp)
        program.setChildProcessModifier(childSetUp);
    program.start(QStringLiteral(MNEMORA_PROGRAM), QStringList{});
    if (!program.waitForStarted())
        return result;
    QDeadlineTimer deadline(20000);
    while (!catches(program.processId(), SIGTERM) && program.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        program.waitForFinished(20);
    result.started = program.state() != QProcess::NotRunning;
    if (meanwhile)
        meanwhile();
    // Never for a program that has ended: its process id is 0 then, the test's own group.
    if (program.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    program.waitForFinished(20000);
    result.status = program.exitStatus();
    result.exitCode = program.exitCode();
    const QString title = QStringLiteral("Memória tesztje: ");
    for (const QString& line : QString::fromUtf8(program.readAllStandardError()).split('\n')) {
        if (line.startsWith(title))
            result.reported.append(line.mid(title.size()));
    }
    return result;
}

// In the program's process before it starts: standard error becomes a pipe whose reader has
// gone, and SIGPIPE takes its default action, as from a shell (an ignored signal stays ignored
// across exec, and this test program ignores it).
void standardErrorWithoutAReader() {
    std::signal(SIGPIPE, SIG_DFL);
    int fds[2];
    if (::pipe(fds) != 0 || ::dup2(fds[1], STDERR_FILENO) < 0)
        ::_exit(98);
    ::close(fds[0]);
    ::close(fds[1]);
}

QProcessEnvironment programEnvironment(const Config& config) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.configHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Starts a private X server on a display it picks itself (-displayfd 1: it writes the number on
// standard output) and returns that number; empty when it gave none within 20 s.
QByteArray startXServer(QProcess& server, const QString& xvfb) {
    server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    if (!server.waitForStarted())
        return {};
    const QDeadlineTimer deadline(20000);
    while (!server.canReadLine() && server.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        server.waitForReadyRead(100);
    return server.readLine().trimmed();
}

// A game over with `score` points, the name box answered with "Bea".
void enterResult(tMainForm& form, int score) {
    form.Phase = gpGameOver;
    whenModal([](QWidget* dialog) {
        auto* box = qobject_cast<NameEntryDialog*>(dialog);
        QVERIFY(box);
        box->nameEdit()->setText(QStringLiteral("Bea"));
        box->okButton()->click();
    });
    form.RecordResult(score);
    form.Phase = gpIdle;
}

} // namespace

Q_DECLARE_METATYPE(During)
Q_DECLARE_METATYPE(Request)

class ShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        clearErrors();
        ErrorBox::setMode(ErrorBox::Mode::Box);
    }
    void cleanup() { ErrorBox::setMode(ErrorBox::Mode::Box); }

    void signalClosesTheWindowAndSaves_data();
    void signalClosesTheWindowAndSaves();
    void closeDuringTheEndOfGameDialogsRecordsTheResultFirst_data();
    void closeDuringTheEndOfGameDialogsRecordsTheResultFirst();
    void signalWhileTheResultsWindowFromTheMenuIsUpDropsTheGame();
    void stoppedProgramSavesItsSettings_data();
    void stoppedProgramSavesItsSettings();
    void programKeepsTheResultAnotherGameSavedMeanwhile();
    void fileSizeLimitFailsTheSaveWithItsError();
    void standardErrorWithoutAReaderStillSavesTheSettings_data();
    void standardErrorWithoutAReaderStillSavesTheSettings();
    void saveStoppedPastTheLockWaitKeepsWhatOthersSavedMeanwhile();
    void withoutAHomeFolderTheSaveSaysSoAndWritesNothing();
    void brokenXConnectionStillSavesTheSettings();
    // Last: the quit that it sends goes through and ends every later event loop of this program.
    void endOfSessionClosesTheWindowAndSaves();
};

void ShutdownTest::signalClosesTheWindowAndSaves_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// Catches a signal that ends the program on the spot (the run's settings lost) or that closes
// the window without FormDestroy.
void ShutdownTest::signalClosesTheWindowAndSaves() {
    QFETCH(int, signalNumber);
    Config config;
    config.storeValues(StoredTable);
    ShutdownSignals shutdownSignals;
    connect(&shutdownSignals, &ShutdownSignals::received, this, [] { closeFromOutside(); });
    StoredWindows w;
    w.form->show();
    w.form->mKeys->setChecked(true);

    ::raise(signalNumber);
    QTRY_VERIFY(w.form->formDestroyed());
    QVERIFY(!w.form->isVisible());
    QVERIFY(shutdownSignals.caught());
    QCOMPARE(ErrorBox::mode(), ErrorBox::Mode::StandardError);
    QCOMPARE(config.storedValues(),
             (StoredTable + QStringList{"\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000",
                                        "\"Speed\"=dword:00000002", "\"Keys\"=dword:00000001"}));
}

void ShutdownTest::closeDuringTheEndOfGameDialogsRecordsTheResultFirst_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<During>("during");
    QTest::addColumn<QStringList>("titles"); // of the dialogs that showed
    QTest::addColumn<QString>("recorded");

    const QString nameBox = QStringLiteral("Gratulálunk! 12 pont!");
    const QString results = QStringLiteral("A legjobb eredmények");
    QTest::newRow("signal, name box")
        << Request::Signal << During::NameBox << QStringList{nameBox} << "Névtelen";
    QTest::newRow("signal, results window")
        << Request::Signal << During::ResultsWindow << QStringList{nameBox, results} << "Bea";
    QTest::newRow("session end, name box")
        << Request::SessionEnd << During::NameBox << QStringList{nameBox} << "Névtelen";
    QTest::newRow("session end, results window")
        << Request::SessionEnd << During::ResultsWindow << QStringList{nameBox, results} << "Bea";
    QTest::newRow("window close, name box")
        << Request::Window << During::NameBox << QStringList{nameBox} << "Névtelen";
}

// A close that arrives while the end-of-game dialogs are up ends them as Cancel would: the name
// typed so far is dropped for the default, the results window is skipped or ended, and the
// window closes and saves only after EndGame has returned. Catches the result lost, a dialog
// left waiting, and the window destroyed or saved under the running handler.
void ShutdownTest::closeDuringTheEndOfGameDialogsRecordsTheResultFirst() {
    QFETCH(Request, request);
    QFETCH(During, during);
    QFETCH(QStringList, titles);
    QFETCH(QString, recorded);
    Config config;
    config.storeValues(StoredTable);
    ShutdownSignals shutdownSignals;
    connect(&shutdownSignals, &ShutdownSignals::received, this, [] { closeFromOutside(); });
    StoredWindows w;
    w.form->show();

    QStringList shown;
    bool savedWhileUp = false;
    std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
        shown.append(dialog->windowTitle());
        auto* box = qobject_cast<NameEntryDialog*>(dialog);
        if (box && during == During::ResultsWindow) {
            box->nameEdit()->setText(QStringLiteral("Bea"));
            whenModal(answer);
            box->okButton()->click();
            return;
        }
        if (box)
            box->nameEdit()->setText(QStringLiteral("typed but not confirmed"));
        if (!box && !qobject_cast<tTopForm*>(dialog)) {
            dialog->close();
            return;
        }
        requestClose(request, *w.form);
        // The close must not happen while the handler that opened the dialog still runs.
        QCoreApplication::processEvents();
        savedWhileUp = w.form->formDestroyed() || config.storedValues() != StoredTable;
    };
    whenModal(answer);
    w.form->Score = 12;
    w.form->EndGame();

    QCOMPARE(shown, titles);
    QVERIFY(!savedWhileUp);
    QCOMPARE(w.form->Phase, gpIdle);
    QCOMPARE(table(*w.form), (QStringList{recorded + ":12", "Anna:10"}));
    QTRY_VERIFY(w.form->formDestroyed());
    QVERIFY(!w.form->isVisible());
    // Only a close from outside sends its errors to standard error.
    QCOMPARE(ErrorBox::mode(),
             request == Request::Window ? ErrorBox::Mode::Box : ErrorBox::Mode::StandardError);
    auto again = makeStoredForm();
    QCOMPARE(table(*again), (QStringList{recorded + ":12", "Anna:10"}));
}

// The end of the session asks the program to quit, which closes the windows: the game's window
// saves as on Alt+X.
void ShutdownTest::endOfSessionClosesTheWindowAndSaves() {
    Config config;
    StoredWindows w;
    w.form->show();
    w.form->mKeys->setChecked(true);

    requestClose(Request::SessionEnd, *w.form);
    QVERIFY(w.form->formDestroyed());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(ErrorBox::mode(), ErrorBox::Mode::StandardError);
    QCOMPARE(config.storedValues().value(3), QStringLiteral("\"Keys\"=dword:00000001"));
}

// In the middle of a game the results window opened from the menu is up when the signal comes:
// it ends, the unfinished game is dropped unrecorded, and the settings are saved. Catches the
// results window left up, which would keep the program running.
void ShutdownTest::signalWhileTheResultsWindowFromTheMenuIsUpDropsTheGame() {
    Config config;
    config.storeValues(StoredTable);
    ShutdownSignals shutdownSignals;
    connect(&shutdownSignals, &ShutdownSignals::received, this, [] { closeFromOutside(); });
    StoredWindows w;
    w.form->show();
    w.form->StartClick();
    QVERIFY(tickUntilAnswer(*w.form) > 0);
    playRound(*w.form);
    QCOMPARE(w.form->Score, 1);

    QString shown;
    whenModal([&](QWidget* dialog) {
        shown = dialog->windowTitle();
        ::raise(SIGTERM);
    });
    w.form->mTop->trigger();
    QCOMPARE(shown, QStringLiteral("A legjobb eredmények"));
    QVERIFY(!TopForm->isVisible());
    QTRY_VERIFY(w.form->formDestroyed());
    QCOMPARE(w.form->Phase, gpIdle);
    QVERIFY(!w.form->SeqHead);
    QCOMPARE(config.storedValues(),
             (StoredTable + QStringList{"\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000",
                                        "\"Speed\"=dword:00000002", "\"Keys\"=dword:00000000"}));
}

void ShutdownTest::stoppedProgramSavesItsSettings_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("stored");    // the settings file's contents; empty: none
    QTest::addColumn<bool>("folderIsAFile");   // the settings folder cannot be made
    QTest::addColumn<QStringList>("reported"); // on standard error; %1 is the settings file
    QTest::addColumn<QStringList>("saved");

    const QByteArray stored = "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Mnemora]\n"
                              "\"Speed\"=dword:00000003\n\"Keys\"=dword:00000002\n"
                              "\"Ctr1\"=dword:0000000a\n\"Name1\"=\"Anna\"\n";
    const QStringList saved{"\"Speed\"=dword:00000003", "\"Keys\"=dword:00000001",
                            "\"Ctr1\"=dword:0000000a",  "\"Name1\"=\"Anna\"",
                            "\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000"};
    const QStringList defaults{"\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000",
                               "\"Speed\"=dword:00000002", "\"Keys\"=dword:00000000"};
    const QString title = QStringLiteral("Memória tesztje: ");

    QTest::newRow("SIGTERM") << SIGTERM << stored << false << QStringList{} << saved;
    QTest::newRow("SIGINT") << SIGINT << stored << false << QStringList{} << saved;
    QTest::newRow("SIGHUP") << SIGHUP << stored << false << QStringList{} << saved;
    QTest::newRow("first run") << SIGTERM << QByteArray() << false << QStringList{} << defaults;
    // The start-up box about the unreadable file must not hold the program: it ends, its text
    // goes to standard error, and the file is kept as settings.reg.bak.
    QTest::newRow("box up at start-up")
        << SIGTERM << QByteArray("not a registry file\n") << false
        << QStringList{title + "Cannot read settings from '%1': line 1: expected the header "
                               "'Windows Registry Editor Version 5.00'"}
        << defaults;
    // The failed save is told on standard error instead of in a box that no one answers.
    QTest::newRow("save fails") << SIGTERM << QByteArray() << true
                                << QStringList{title + "Cannot read settings from '%1': Not a "
                                                       "directory.",
                                               title + "Saving settings without the store's "
                                                       "lock.",
                                               title + "Cannot save settings to '%1': Not a "
                                                       "directory."}
                                << QStringList{"absent"};
}

// The real program, started with a temporary config folder, stopped by a signal as soon as it
// handles it. Catches a signal that kills the program before it saves, and a close that waits in
// an error box no one can answer.
void ShutdownTest::stoppedProgramSavesItsSettings() {
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, stored);
    QFETCH(bool, folderIsAFile);
    QFETCH(QStringList, reported);
    QFETCH(QStringList, saved);
    Config config;
    if (!stored.isEmpty())
        config.storeBytes(stored);
    if (folderIsAFile) {
        QDir().mkpath(config.configHome());
        QFile file(config.folder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.configHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MNEMORA_PROGRAM), QStringList{});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(program.processId(), signalNumber) ||
                                 program.state() == QProcess::NotRunning,
                             20000);
    ::kill(static_cast<pid_t>(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(20000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QStringList ours;
    for (const QString& line : QString::fromUtf8(program.readAllStandardError()).split('\n')) {
        if (line.startsWith(QStringLiteral("Memória tesztje: ")))
            ours.append(line);
    }
    for (QString& line : reported)
        line = line.arg(config.path());
    QCOMPARE(ours, reported);
    QCOMPARE(config.storedValues(), saved);
    if (!stored.isEmpty() && !reported.isEmpty())
        QCOMPARE(config.bytes(config.backupPath()), stored);
}

// Two real programs at once: the game in this process enters a result and saves while the
// other one runs, and the other one, stopped later, must keep it. Catches its table, read at
// start-up, written over the newer result.
void ShutdownTest::programKeepsTheResultAnotherGameSavedMeanwhile() {
    Config config;
    config.storeValues(StoredTable);
    const StoppedProgram run = runAndStop(programEnvironment(config), {}, {}, [&] {
        auto form = makeStoredForm();
        enterResult(*form, 12);
        form->close();
        MainForm = nullptr;
    });
    QVERIFY(run.started);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.reported, QStringList{});
    QCOMPARE(table(*makeStoredForm()), (QStringList{"Bea:12", "Anna:10"}));
}

// A file-size limit (ulimit -f) below the new file's size: catches SIGXFSZ ending the program
// in the middle of the save without a word. The save fails with its error on standard error,
// the program ends normally and the old file stays whole.
void ShutdownTest::fileSizeLimitFailsTheSaveWithItsError() {
    Config config;
    QStringList rows;
    for (int row = 1; row <= TopRows; ++row)
        rows << QStringLiteral("\"Ctr%1\"=dword:00000005").arg(row)
             << QStringLiteral("\"Name%1\"=\"%2\"").arg(row).arg(QString(200, QLatin1Char('n')));
    config.storeValues(rows);
    const QByteArray stored = config.bytes();
    const auto limit = static_cast<rlim_t>(stored.size() + 100);

    const StoppedProgram run = runAndStop(programEnvironment(config), [limit] {
        // As from a shell: the signal's default action, not this test program's (an ignored
        // signal stays ignored across exec).
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
    });
    QVERIFY(run.started);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(
        run.reported,
        QStringList{
            QStringLiteral("Cannot save settings to '%1': File too large.").arg(config.path())});
    QCOMPARE(config.bytes(), stored);
    QCOMPARE(config.files(), QStringList{"settings.reg"});
}

void ShutdownTest::standardErrorWithoutAReaderStillSavesTheSettings_data() {
    QTest::addColumn<bool>("xServerGoes"); // else a signal while the start-up error is up
    QTest::newRow("X server gone") << true;
    QTest::newRow("signal, start-up error up") << false;
}

// Standard error is a pipe whose reader has gone (a terminal closed, a log collector stopped)
// when the program writes there before its exit-time save: Qt's message that the display went,
// or the start-up error's text at a close from outside. Catches SIGPIPE ending the program there,
// the run's settings lost.
void ShutdownTest::standardErrorWithoutAReaderStillSavesTheSettings() {
    QFETCH(bool, xServerGoes);
    Config config;
    const QStringList defaults{"\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000",
                               "\"Speed\"=dword:00000002", "\"Keys\"=dword:00000000"};
    if (!xServerGoes) {
        const QByteArray unreadable("not a registry file\n");
        config.storeBytes(unreadable);
        const StoppedProgram run =
            runAndStop(programEnvironment(config), standardErrorWithoutAReader);
        QVERIFY(run.started);
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(config.storedValues(), defaults);
        QCOMPARE(config.bytes(config.backupPath()), unreadable);
        return;
    }

    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed (Debian package xvfb)");
    QProcess server;
    const QByteArray display = startXServer(server, xvfb);
    QVERIFY2(!display.isEmpty(), "Xvfb gave no display");

    config.storeValues(StoredTable);
    QProcessEnvironment environment = programEnvironment(config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"),
                       QStringLiteral(":") + QString::fromLatin1(display));
    // As in brokenXConnectionStillSavesTheSettings: Qt's exit(1) tears nothing down.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setChildProcessModifier(standardErrorWithoutAReader);
    program.start(QStringLiteral(MNEMORA_PROGRAM), QStringList{});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        catches(program.processId(), SIGTERM) || program.state() == QProcess::NotRunning, 20000);
    QVERIFY2(program.state() == QProcess::Running, "the program ended while it started");
    server.kill();
    server.waitForFinished();
    QVERIFY(program.waitForFinished(20000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(config.storedValues(), StoredTable + defaults);
}

// A game stopped (SIGSTOP) in the middle of its save, holding the store's lock, longer than
// the others wait for it: another game saves its result without the lock meanwhile. Once the
// stopped one continues, it must find the file changed and enter its table into the new one.
// Catches its stale table renamed over the other game's result.
void ShutdownTest::saveStoppedPastTheLockWaitKeepsWhatOthersSavedMeanwhile() {
    Config config;
    config.storeValues(StoredTable);
    QProcessEnvironment environment = programEnvironment(config);
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MNEMORA_FSYNC_SHIM));
    environment.insert(QStringLiteral("MNEMORA_FSYNC_STOP"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MNEMORA_PROGRAM), QStringList{});
    QVERIFY(program.waitForStarted());
    const auto pid = static_cast<pid_t>(program.processId());
    QDeadlineTimer deadline(20000);
    while (!catches(pid, SIGTERM) && program.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        program.waitForFinished(20);
    QVERIFY(program.state() == QProcess::Running);

    // It saves, and stops itself at the flush of its new file.
    ::kill(pid, SIGTERM);
    while (!statusLine(pid, "State").startsWith('T') && program.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        program.waitForFinished(20);
    QVERIFY(statusLine(pid, "State").startsWith('T'));

    {
        auto other = makeImpatientForm();
        enterResult(*other, 12);
        clearErrors();
        other->close();
        QCOMPARE(errors(), QStringList{});
        MainForm = nullptr;
    }
    QCOMPARE(table(*makeStoredForm()), (QStringList{"Bea:12", "Anna:10"}));

    ::kill(pid, SIGCONT);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(table(*makeStoredForm()), (QStringList{"Bea:12", "Anna:10"}));
    QCOMPARE(config.files(), QStringList{"settings.reg"});
}

// No HOME, no XDG_CONFIG_HOME and no password entry: catches the settings written under the
// folder the program was started in. Loading is a first run; the save says why it cannot keep
// anything.
void ShutdownTest::withoutAHomeFolderTheSaveSaysSoAndWritesNothing() {
    if (::geteuid() != 0)
        QSKIP("needs root to run the program as a user without a password entry");
    uid_t stranger = 54321;
    while (::getpwuid(stranger))
        ++stranger;
    Config config;
    const QString working = config.configHome() + QStringLiteral("/../started-here");
    QVERIFY(QDir().mkpath(working));
    QFile::setPermissions(working, QFile::Permissions(0x7777));
    QFile::setPermissions(config.configHome() + QStringLiteral("/.."), QFile::Permissions(0x7755));

    QProcessEnvironment environment = programEnvironment(config);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("HOME"));
    const StoppedProgram run = runAndStop(
        environment,
        [stranger] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(stranger) != 0 || ::setuid(stranger) != 0)
                ::_exit(99);
        },
        working);
    QVERIFY(run.started);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.reported, QStringList{"Cannot save settings to "
                                       "'~/.config/mnemora/settings.reg': no home folder."});
    QCOMPARE(QDir(working).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
}

// Qt's X11 connection ends the program with exit(1) when the X server goes away (status 1 at
// exit, from outside our code). Catches the settings and the run's results lost on that path.
void ShutdownTest::brokenXConnectionStillSavesTheSettings() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed (Debian package xvfb)");
    QProcess server;
    const QByteArray display = startXServer(server, xvfb);
    QVERIFY2(!display.isEmpty(), "Xvfb gave no display");

    Config config;
    config.storeValues(StoredTable);
    QProcess program;
    QProcessEnvironment environment = programEnvironment(config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt's exit(1) tears nothing down, so a sanitizer build would report what the system
    // libraries (D-Bus, fontconfig) still hold; this test is about the save alone.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
    environment.insert(QStringLiteral("DISPLAY"),
                       QStringLiteral(":") + QString::fromLatin1(display));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MNEMORA_PROGRAM), QStringList{});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        catches(program.processId(), SIGTERM) || program.state() == QProcess::NotRunning, 20000);
    server.kill();
    server.waitForFinished();
    QVERIFY(program.waitForFinished(20000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(program.readAllStandardError().contains("X11 connection broke"));
    QCOMPARE(config.storedValues(),
             (StoredTable + QStringList{"\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000",
                                        "\"Speed\"=dword:00000002", "\"Keys\"=dword:00000000"}));
}

MNEMORA_TEST_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
