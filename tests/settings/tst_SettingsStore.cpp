// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and saving the settings and the best results through the main window, on the real
// settings file in a temporary config folder: stored fixtures in, the saved file read back.
#include "PermissionsEnforced.h"
#include "StoredSettings.h"
#include "results/ResultsDriving.h"
#include "settings/RegFileKey.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

using namespace StoredSettings;
using namespace TestSupport;

namespace {

const QString Header = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
const QString GameKeyLine = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Mnemora]\n");
// What a save writes for the settings when nothing was changed at start-up's defaults.
const QStringList DefaultSettings{
    QStringLiteral("\"Sound\"=dword:00000000"), QStringLiteral("\"SoundDif\"=dword:00000000"),
    QStringLiteral("\"Speed\"=dword:00000002"), QStringLiteral("\"Keys\"=dword:00000000")};

// Enters a result in the window's table as the end of a game does, the name typed in the box;
// no results window follows (TopForm is not set).
void recordResult(tMainForm& form, int score, const QString& name) {
    ResultsDriving::NameBoxSeen box;
    ResultsDriving::answerNameBox(box, name, ResultsDriving::Answer::Ok);
    form.Phase = gpGameOver;
    form.RecordResult(score);
    form.Phase = gpIdle;
}

// Closes the window as the close box does and returns the errors the closing reported.
QStringList closeAndCollectErrors(tMainForm& form) {
    clearErrors();
    form.close();
    return errors();
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearErrors(); }

    void firstRunStartsAtTheDefaultsAndCreatesTheKeyAtExit();
    void storedSettingsComeBackAndAreSavedFromTheCheckMarks_data();
    void storedSettingsComeBackAndAreSavedFromTheCheckMarks();
    void storedRowsAreReadAsStoredAndSavedAsShown_data();
    void storedRowsAreReadAsStoredAndSavedAsShown();
    void nextResultInATableWithGapsEntersAtRowOne();
    void soundStoredAsAStringStopsTheLoading_data();
    void soundStoredAsAStringStopsTheLoading();
    void rowsLeftUnreadByAnErrorAreRemovedAfterABackup();
    void awkwardNamesSurviveASaveAndALoad_data();
    void awkwardNamesSurviveASaveAndALoad();
    void unreadableFileIsReportedAndKeptAsBackup_data();
    void unreadableFileIsReportedAndKeptAsBackup();
    void fifoAtTheSettingsPathNeitherBlocksNorCostsTheResult();
    void namesDifferingOnlyInCaseAreTheSameValue();
    void failedSaveIsReportedAndLeavesTheOldFileWhole_data();
    void failedSaveIsReportedAndLeavesTheOldFileWhole();
    void twoGamesAtOnceKeepEachOthersResults_data();
    void twoGamesAtOnceKeepEachOthersResults();
    void lockedStoreIsStillReadAndReplayedOnto();
    void storeDamagedWhileRunningKeepsTheRowsShown_data();
    void storeDamagedWhileRunningKeepsTheRowsShown();
    void valuesOfOthersPastTheLimitAreSetAsideAndSaidOnce_data();
    void valuesOfOthersPastTheLimitAreSetAsideAndSaidOnce();
};

// The first run has no file: nothing may be reported, the defaults hold, the pads get no
// captions, and closing creates exactly the four settings and no rows.
void SettingsStoreTest::firstRunStartsAtTheDefaultsAndCreatesTheKeyAtExit() {
    Config config;
    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    QVERIFY(!form->mSound->isChecked());
    QVERIFY(!form->mSoundDif->isChecked());
    QVERIFY(!form->mSoundDif->isEnabled());
    QVERIFY(!form->mKeys->isChecked());
    QCOMPARE(speedMarks(*form), QStringLiteral("M"));
    QCOMPARE(padCaptions(*form), QString());
    QCOMPARE(table(*form), QStringList{});
    QCOMPARE(config.storedValues(), QStringList{QStringLiteral("absent")});

    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(config.storedValues(), DefaultSettings);
    QCOMPARE(config.files(), QStringList{QStringLiteral("settings.reg")});
}

void SettingsStoreTest::storedSettingsComeBackAndAreSavedFromTheCheckMarks_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("deviceOpens");
    QTest::addColumn<QString>("marks"); // Sound, SoundDif, SoundDif enabled, Keys: 1 or 0
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("captions");
    QTest::addColumn<QStringList>("saved");

    const auto settings = [](int sound, int soundDif, const QString& speed, int keys) {
        return QStringList{QStringLiteral("\"Sound\"=dword:0000000%1").arg(sound),
                           QStringLiteral("\"SoundDif\"=dword:0000000%1").arg(soundDif),
                           QStringLiteral("\"Speed\"=%1").arg(speed),
                           QStringLiteral("\"Keys\"=dword:0000000%1").arg(keys)};
    };
    const QString blank = QStringLiteral("    ");
    const QString keyCaptions = QStringLiteral("8624");

    QTest::newRow("all on, fast") << settings(1, 1, "dword:00000003", 1) << true << "1111"
                                  << "F" << keyCaptions << settings(1, 1, "dword:00000003", 1);
    QTest::newRow("slow") << settings(0, 0, "dword:00000001", 0) << true << "0000"
                          << "S" << blank << settings(0, 0, "dword:00000001", 0);
    // Catches a speed outside 1..3 taken as it is (no item or a wrong one checked).
    QTest::newRow("speed 0") << settings(0, 0, "dword:00000000", 0) << true << "0000"
                             << "M" << blank << settings(0, 0, "dword:00000002", 0);
    QTest::newRow("speed 4") << settings(0, 0, "dword:00000004", 0) << true << "0000"
                             << "M" << blank << settings(0, 0, "dword:00000002", 0);
    QTest::newRow("speed -1") << settings(0, 0, "dword:ffffffff", 0) << true << "0000"
                              << "M" << blank << settings(0, 0, "dword:00000002", 0);
    // Catches a string "Speed" read (or reported) instead of ignored.
    QTest::newRow("speed as a string") << settings(0, 0, "\"3\"", 0) << true << "0000"
                                       << "M" << blank << settings(0, 0, "dword:00000002", 0);
    // Catches "Keys" compared with 1 instead of tested for non-zero, and 2 saved back as 2.
    QTest::newRow("keys 2") << settings(0, 0, "dword:00000002", 2) << true << "0001"
                            << "M" << keyCaptions << settings(0, 0, "dword:00000002", 1);
    // Catches a device left unopened, or sound left on without one: the program starts silent
    // and stores sound as off at exit.
    QTest::newRow("sound on, no MIDI output")
        << settings(1, 1, "dword:00000002", 0) << false << "0100"
        << "M" << blank << settings(0, 1, "dword:00000002", 0);
    // The check mark of different pitches stays while sound is off, disabled.
    QTest::newRow("different pitches without sound")
        << settings(0, 1, "dword:00000002", 0) << true << "0100"
        << "M" << blank << settings(0, 1, "dword:00000002", 0);
    QTest::newRow("only some values")
        << QStringList{QStringLiteral("\"Keys\"=dword:00000001")} << true << "0001"
        << "M" << keyCaptions
        << QStringList{QStringLiteral("\"Keys\"=dword:00000001"), DefaultSettings[0],
                       DefaultSettings[1], DefaultSettings[2]};
}

void SettingsStoreTest::storedSettingsComeBackAndAreSavedFromTheCheckMarks() {
    QFETCH(QStringList, stored);
    QFETCH(bool, deviceOpens);
    QFETCH(QString, marks);
    QFETCH(QString, speed);
    QFETCH(QString, captions);
    QFETCH(QStringList, saved);
    Config config;
    config.storeValues(stored);
    auto midi = std::make_shared<MidiLog>();
    midi->openSucceeds = deviceOpens;
    const bool soundStored = stored.contains(QStringLiteral("\"Sound\"=dword:00000001"));

    auto form = makeStoredForm(midi);
    QCOMPARE(errors(), QStringList{});
    QCOMPARE(midi->opens, soundStored ? 1 : 0);
    const auto mark = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    QCOMPARE(QString{mark(form->mSound->isChecked())} + mark(form->mSoundDif->isChecked()) +
                 mark(form->mSoundDif->isEnabled()) + mark(form->mKeys->isChecked()),
             marks);
    QCOMPARE(speedMarks(*form), speed);
    QCOMPARE(padCaptions(*form), captions);

    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(config.storedValues(), saved);
    QCOMPARE(config.files(), QStringList{QStringLiteral("settings.reg")});
    // The device is closed at exit, after the save stored sound as on.
    QCOMPARE(midi->closes, soundStored && deviceOpens ? 1 : 0);
}

void SettingsStoreTest::storedRowsAreReadAsStoredAndSavedAsShown_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("saved"); // after the four settings, which come first

    QTest::newRow("full rows") << QStringList{"\"Ctr1\"=dword:0000001e", "\"Name1\"=\"Anna\"",
                                              "\"Name2\"=\"Béla\"", "\"Ctr2\"=dword:00000014"}
                               << QStringList{"Anna:30", "Béla:20"}
                               << QStringList{"\"Name1\"=\"Anna\"", "\"Ctr1\"=dword:0000001e",
                                              "\"Name2\"=\"Béla\"", "\"Ctr2\"=dword:00000014"};
    // Catches a name read for a row whose score is not positive, and its values kept at exit.
    QTest::newRow("Ctr3 = 0") << QStringList{"\"Ctr3\"=dword:00000000", "\"Name3\"=\"Zoltán\""}
                              << QStringList{} << QStringList{};
    QTest::newRow("Ctr3 negative") << QStringList{"\"Ctr3\"=dword:fffffffb", "\"Name3\"=\"Zoltán\""}
                                   << QStringList{} << QStringList{};
    // A row's score of another type is ignored silently, and its name is not read.
    QTest::newRow("Ctr2 as a string") << QStringList{"\"Ctr2\"=\"15\"", "\"Name2\"=dword:00000001"}
                                      << QStringList{} << QStringList{};
    // Catches a row dropped (or an error) for a missing name: the score shows with no name,
    // and the name is written at exit as an empty string.
    QTest::newRow("Ctr4 without Name4")
        << QStringList{"\"Ctr4\"=dword:00000007"} << QStringList{":0", ":0", ":0", ":7"}
        << QStringList{"\"Name4\"=\"\"", "\"Ctr4\"=dword:00000007"};
    // Catches a table closed up on reading: the gaps stay where they are.
    QTest::newRow("only row 5") << QStringList{"\"Ctr5\"=dword:00000009", "\"Name5\"=\"Ede\""}
                                << QStringList{":0", ":0", ":0", ":0", "Ede:9"}
                                << QStringList{"\"Name5\"=\"Ede\"", "\"Ctr5\"=dword:00000009"};
    QTest::newRow("row 10") << QStringList{"\"Ctr10\"=dword:00000001", "\"Name10\"=\"Tíz\""}
                            << QStringList{":0", ":0", ":0", ":0", ":0",
                                           ":0", ":0", ":0", ":0", "Tíz:1"}
                            << QStringList{"\"Name10\"=\"Tíz\"", "\"Ctr10\"=dword:00000001"};
}

void SettingsStoreTest::storedRowsAreReadAsStoredAndSavedAsShown() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, saved);
    Config config;
    config.storeValues(stored);

    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    QCOMPARE(table(*form), shown);

    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    // Values the save rewrites unchanged keep their place in the file; the others follow it.
    QStringList values = config.storedValues();
    for (const QString& line : DefaultSettings)
        QVERIFY2(values.removeOne(line), qPrintable(line));
    values.sort();
    saved.sort();
    QCOMPARE(values, saved);

    // Read back after a restart, the table is as it was shown.
    auto again = makeStoredForm();
    QCOMPARE(table(*again), shown);
}

// The next result after a table with gaps enters at row 1 and moves row 5 to row 6. Catches
// row 5's old values left in the file, which would bring the result back twice after a restart.
void SettingsStoreTest::nextResultInATableWithGapsEntersAtRowOne() {
    Config config;
    config.storeValues({"\"Ctr5\"=dword:00000009", "\"Name5\"=\"Ede\""});
    {
        StoredWindows w;
        ResultsDriving::NameBoxSeen box;
        ResultsDriving::TopSeen top;
        ResultsDriving::answerNameBox(
            box, QStringLiteral("Uj Bela"), ResultsDriving::Answer::Ok,
            [&](NameEntryDialog*) { ResultsDriving::answerTopForm(top); });
        w.form->Score = 4;
        w.form->EndGame();
        QCOMPARE(box.shown, 1);
        QCOMPARE(box.prompt, QStringLiteral("Az EDDIGI LEGJOBB! Neve:"));
        QCOMPARE(top.shown, 1);
        QCOMPARE(table(*w.form), (QStringList{"Uj Bela:4", ":0", ":0", ":0", ":0", "Ede:9"}));
        QCOMPARE(closeAndCollectErrors(*w.form), QStringList{});
    }
    QCOMPARE(config.storedValues(),
             (DefaultSettings + QStringList{"\"Name1\"=\"Uj Bela\"", "\"Ctr1\"=dword:00000004",
                                            "\"Name6\"=\"Ede\"", "\"Ctr6\"=dword:00000009"}));
    auto again = makeStoredForm();
    QCOMPARE(table(*again), (QStringList{"Uj Bela:4", ":0", ":0", ":0", ":0", "Ede:9"}));
}

void SettingsStoreTest::soundStoredAsAStringStopsTheLoading_data() {
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("error");
    // Up to three characters fit into four bytes with their terminating zero.
    QTest::newRow("short string") << "on"
                                  << "Invalid data type for 'Sound'";
    QTest::newRow("three characters") << "yes"
                                      << "Invalid data type for 'Sound'";
    QTest::newRow("long string") << "true"
                                 << "Failed to get data for 'Sound'";
}

// A wrongly typed "Sound" stops the loading: the error is shown, nothing after it is read
// (different pitches, speed, keys, captions, table), and the closing steps still leave a
// consistent menu. At exit the settings replace the faulty value; the rows that were never read
// are removed, and the file as it was is kept as settings.reg.bak first.
void SettingsStoreTest::soundStoredAsAStringStopsTheLoading() {
    QFETCH(QString, sound);
    QFETCH(QString, error);
    Config config;
    config.storeValues({QStringLiteral("\"Sound\"=\"%1\"").arg(sound),
                        "\"SoundDif\"=dword:00000001", "\"Speed\"=dword:00000003",
                        "\"Keys\"=dword:00000001", "\"Ctr1\"=dword:00000005",
                        "\"Name1\"=\"Anna\""});
    const QByteArray original = config.bytes();

    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{error});
    QVERIFY(!form->mSound->isChecked());
    QVERIFY(!form->mSoundDif->isChecked());
    QVERIFY(!form->mSoundDif->isEnabled());
    QVERIFY(!form->mKeys->isChecked());
    QCOMPARE(speedMarks(*form), QStringLiteral("M"));
    QCOMPARE(padCaptions(*form), QString());
    QCOMPARE(table(*form), QStringList{});

    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(config.storedValues(), DefaultSettings);
    QCOMPARE(config.bytes(config.backupPath()), original);
    QCOMPARE(config.files(), (QStringList{"settings.reg", "settings.reg.bak"}));
}

// An error at Name3 stops the loading after rows 1 and 2 and row 3's score. Everything read
// stays in force (keys and captions, rows 1 to 3); row 4 was never read and is removed at exit,
// after the whole file was kept as settings.reg.bak.
void SettingsStoreTest::rowsLeftUnreadByAnErrorAreRemovedAfterABackup() {
    Config config;
    config.storeValues({"\"Keys\"=dword:00000001", "\"Ctr1\"=dword:0000001e", "\"Name1\"=\"Anna\"",
                        "\"Ctr2\"=dword:00000014", "\"Name2\"=\"Béla\"", "\"Ctr3\"=dword:0000000a",
                        "\"Name3\"=dword:00000001", "\"Ctr4\"=dword:00000005",
                        "\"Name4\"=\"Dóra\""});
    const QByteArray original = config.bytes();

    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{"Invalid data type for 'Name3'"});
    QVERIFY(form->mKeys->isChecked());
    QCOMPARE(padCaptions(*form), QStringLiteral("8624"));
    QCOMPARE(speedMarks(*form), QStringLiteral("M"));
    QCOMPARE(table(*form), (QStringList{"Anna:30", "Béla:20", ":10"}));

    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(config.bytes(config.backupPath()), original);
    QCOMPARE(config.storedValues(),
             (QStringList{"\"Keys\"=dword:00000001", "\"Ctr1\"=dword:0000001e",
                          "\"Name1\"=\"Anna\"", "\"Ctr2\"=dword:00000014", "\"Name2\"=\"Béla\"",
                          "\"Ctr3\"=dword:0000000a", "\"Name3\"=\"\"", DefaultSettings[0],
                          DefaultSettings[1], DefaultSettings[2]}));

    // Once a save went through, the next run starts from a consistent file without an error.
    clearErrors();
    auto again = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    QCOMPARE(table(*again), (QStringList{"Anna:30", "Béla:20", ":10"}));
}

void SettingsStoreTest::awkwardNamesSurviveASaveAndALoad_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes") << QStringLiteral("Kis \"Pisti\" \"");
    QTest::newRow("backslashes") << QStringLiteral("C:\\Temp\\ \\\\ \\");
    QTest::newRow("CR and LF") << QStringLiteral("első\r\nmásodik\rharmadik\n");
    QTest::newRow("tab") << QStringLiteral("a\tb\t");
    QTest::newRow("non-ASCII") << QStringLiteral("Árvíztűrő tükörfúrógép ŐŰ Ωμέγα 日本 😀");
    QTest::newRow("255 characters") << QString(255, QChar(0x0151));
    QTest::newRow("spaces only") << QStringLiteral("   ");
    QTest::newRow("semicolon first") << QStringLiteral("; not a comment");
    QTest::newRow("a value line") << QStringLiteral("\"Ctr2\"=dword:00000063");
    QTest::newRow("a key and a value line")
        << QStringLiteral("x\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Mnemora]\r\n\"Ctr2\"=dword:"
                          "00000063\r\n\"Name2\"=\"y");
    QTest::newRow("hex continuation") << QStringLiteral("hex:01,02,\\");
}

// Catches a name that changes, breaks the file, or smuggles in another row on its way through
// the file.
void SettingsStoreTest::awkwardNamesSurviveASaveAndALoad() {
    QFETCH(QString, name);
    Config config;
    {
        auto form = makeStoredForm();
        setTable(*form, {name + QStringLiteral(":5")});
        QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    }
    QVERIFY(!config.storedValues().value(0).startsWith(QStringLiteral("malformed")));
    auto again = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    QCOMPARE(again->TopNames[1], name);
    QCOMPARE(table(*again), QStringList{name + QStringLiteral(":5")});
}

void SettingsStoreTest::unreadableFileIsReportedAndKeptAsBackup_data() {
    QTest::addColumn<bool>("malformed"); // else: no read permission
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("exitError"); // %1 the settings file
    QTest::newRow("malformed") << true << "line 5: a dword needs 1 to 8 hex digits"
                               << "";
    // Moved aside whole, since it cannot be copied, so that this run's settings are saved.
    QTest::newRow("no read permission") << false << "Permission denied"
                                        << "";
}

// A file that cannot be read is reported with its path and reason, the program starts at the
// defaults, and the file is never thrown away: kept as settings.reg.bak.
void SettingsStoreTest::unreadableFileIsReportedAndKeptAsBackup() {
    QFETCH(bool, malformed);
    QFETCH(QString, reason);
    QFETCH(QString, exitError);
    Config config;
    config.storeValues(
        {"\"Keys\"=dword:00000001", malformed ? "\"Ctr1\"=dword:xyz" : "", "\"Name1\"=\"Anna\""});
    const QByteArray original = config.bytes();
    if (!malformed)
        QFile::setPermissions(config.path(), {});

    QStringList startErrors;
    QStringList exitErrors;
    {
        const PermissionsEnforced enforced;
        if (!malformed && QFile(config.path()).open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
        auto form = makeStoredForm();
        startErrors = errors();
        QVERIFY(!form->mKeys->isChecked());
        QCOMPARE(table(*form), QStringList{});
        exitErrors = closeAndCollectErrors(*form);
    }
    QFile::setPermissions(config.path(), QFile::ReadOwner | QFile::WriteOwner);

    QCOMPARE(startErrors,
             QStringList{
                 QStringLiteral("Cannot read settings from '%1': %2.").arg(config.path(), reason)});
    if (exitError.isEmpty()) {
        QCOMPARE(exitErrors, QStringList{});
        QCOMPARE(config.bytes(config.backupPath()), original);
        QCOMPARE(config.storedValues(), DefaultSettings);
    } else {
        QCOMPARE(exitErrors, QStringList{exitError.arg(config.path())});
        QCOMPARE(config.bytes(), original);
        QCOMPARE(config.files(), QStringList{"settings.reg"});
    }
}

// A FIFO in place of the settings file: catches the game blocked for ever in opening it before
// its window shows. It starts at once with the error, and its result is saved at exit, the FIFO
// kept as the backup.
void SettingsStoreTest::fifoAtTheSettingsPathNeitherBlocksNorCostsTheResult() {
    Config config;
    QDir().mkpath(config.folder());
    QCOMPARE(::mkfifo(config.path().toLocal8Bit().constData(), 0600), 0);
    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{QStringLiteral("Cannot read settings from '%1': not a regular "
                                                  "file.")
                                       .arg(config.path())});
    recordResult(*form, 4, QStringLiteral("Anna"));
    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(table(*makeStoredForm()), QStringList{"Anna:4"});
    QVERIFY(QFileInfo(config.backupPath()).exists());
    QVERIFY(!QFileInfo(config.backupPath()).isFile());
}

// Key and value names compare without regard to case, as in the registry: a user's spelling is
// read, and the save updates those values in place instead of adding a second set.
void SettingsStoreTest::namesDifferingOnlyInCaseAreTheSameValue() {
    Config config;
    config.storeBytes((Header + QStringLiteral("[hkey_current_user\\SOFTWARE\\mnemora]\n"
                                               "\"sOUND\"=dword:00000001\n"
                                               "\"speed\"=dword:00000001\n"
                                               "\"KEYS\"=dword:00000001\n"
                                               "\"ctr1\"=dword:00000004\n"
                                               "\"NAME1\"=\"Ödön\"\n"))
                          .toUtf8());
    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    QVERIFY(form->mSound->isChecked());
    QVERIFY(form->mKeys->isChecked());
    QCOMPARE(speedMarks(*form), QStringLiteral("S"));
    QCOMPARE(table(*form), QStringList{"Ödön:4"});

    form->mKeys->setChecked(false);
    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(config.storedValues(),
             (QStringList{"\"sOUND\"=dword:00000001", "\"speed\"=dword:00000001",
                          "\"KEYS\"=dword:00000000", "\"ctr1\"=dword:00000004",
                          "\"NAME1\"=\"Ödön\"", "\"SoundDif\"=dword:00000000"}));
}

enum class Obstacle { ReadOnlyFolder, FileInPlaceOfTheFolder, FullDisk };
Q_DECLARE_METATYPE(Obstacle)

void SettingsStoreTest::failedSaveIsReportedAndLeavesTheOldFileWhole_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only config folder") << Obstacle::ReadOnlyFolder << "Permission denied";
    QTest::newRow("a file in place of the folder")
        << Obstacle::FileInPlaceOfTheFolder << "Not a directory";
    QTest::newRow("full disk") << Obstacle::FullDisk << "File too large";
}

// Catches a save that fails silently (the run's results lost unnoticed), damages the old file,
// or leaves a temporary file behind.
void SettingsStoreTest::failedSaveIsReportedAndLeavesTheOldFileWhole() {
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    Config config;
    QString blocked; // what must stay as it was
    if (obstacle == Obstacle::FileInPlaceOfTheFolder) {
        QDir().mkpath(config.configHome());
        QFile file(config.folder());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("in the way");
        blocked = config.folder();
    } else {
        config.storeValues(DefaultSettings);
        blocked = config.path();
    }
    const QByteArray original = config.bytes(blocked);

    auto form = makeStoredForm();
    if (obstacle == Obstacle::FileInPlaceOfTheFolder) {
        QCOMPARE(
            errors(),
            QStringList{
                QStringLiteral("Cannot read settings from '%1': %2.").arg(config.path(), reason)});
    } else {
        QCOMPARE(errors(), QStringList{});
    }
    setTable(*form, QStringList(TopRows, QString(200, QLatin1Char('n')) + QStringLiteral(":7")));

    QStringList exitErrors;
    switch (obstacle) {
    case Obstacle::ReadOnlyFolder: {
        QFile::setPermissions(config.folder(), QFile::ReadOwner | QFile::ExeOwner);
        const PermissionsEnforced enforced;
        QFile probe(config.folder() + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into read-only folders");
        }
        exitErrors = closeAndCollectErrors(*form);
        break;
    }
    case Obstacle::FileInPlaceOfTheFolder:
        exitErrors = closeAndCollectErrors(*form);
        break;
    case Obstacle::FullDisk: {
        // The write fails part way, as on a full disk: a file size limit below the new file's.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = static_cast<rlim_t>(original.size() + 100);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        exitErrors = closeAndCollectErrors(*form);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        break;
    }
    }
    QFile::setPermissions(config.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(exitErrors,
             QStringList{
                 QStringLiteral("Cannot save settings to '%1': %2.").arg(config.path(), reason)});
    QCOMPARE(config.bytes(blocked), original);
    if (obstacle != Obstacle::FileInPlaceOfTheFolder)
        QCOMPARE(config.files(), QStringList{"settings.reg"});
}

void SettingsStoreTest::twoGamesAtOnceKeepEachOthersResults_data() {
    QTest::addColumn<int>("scoreA"); // of the game that closes first
    QTest::addColumn<int>("scoreB"); // 0: no result
    QTest::addColumn<bool>("bRecordsAfterASaved");
    QTest::addColumn<QStringList>("afterA");
    QTest::addColumn<QStringList>("afterB");

    const QStringList afterA{"Anna:2", "Régi:1"};
    QTest::newRow("both record, A closes first")
        << 2 << 5 << false << afterA << QStringList{"Béla:5", "Anna:2", "Régi:1"};
    QTest::newRow("B records after A saved")
        << 2 << 5 << true << afterA << QStringList{"Béla:5", "Anna:2", "Régi:1"};
    // B only started before A saved: catches its stale table written over A's result.
    QTest::newRow("B records nothing") << 2 << 0 << false << afterA << afterA;
    // The replay follows the rank rule: an equal score goes above A's.
    QTest::newRow("B ties with A")
        << 2 << 2 << false << afterA << QStringList{"Béla:2", "Anna:2", "Régi:1"};
    QTest::newRow("B below A") << 3 << 1 << false << QStringList{"Anna:3", "Régi:1"}
                               << QStringList{"Anna:3", "Béla:1", "Régi:1"};
}

// Two games of one user open at once, on one stored row: each save keeps what the other saved
// before it. Catches the second save writing its own table over the first one's result. The
// four settings stay with the game that saved last.
void SettingsStoreTest::twoGamesAtOnceKeepEachOthersResults() {
    QFETCH(int, scoreA);
    QFETCH(int, scoreB);
    QFETCH(bool, bRecordsAfterASaved);
    QFETCH(QStringList, afterA);
    QFETCH(QStringList, afterB);
    Config config;
    config.storeValues({"\"Ctr1\"=dword:00000001", "\"Name1\"=\"Régi\""});
    auto a = makeStoredForm();
    auto b = makeStoredForm();
    MainForm = nullptr;
    QCOMPARE(errors(), QStringList{});

    recordResult(*a, scoreA, QStringLiteral("Anna"));
    if (scoreB > 0 && !bRecordsAfterASaved)
        recordResult(*b, scoreB, QStringLiteral("Béla"));
    a->mKeys->setChecked(true);
    QCOMPARE(closeAndCollectErrors(*a), QStringList{});
    QCOMPARE(table(*makeStoredForm()), afterA);

    if (scoreB > 0 && bRecordsAfterASaved)
        recordResult(*b, scoreB, QStringLiteral("Béla"));
    b->mSpeedHigh->setChecked(true);
    b->mSpeedMid->setChecked(false);
    QCOMPARE(closeAndCollectErrors(*b), QStringList{});
    auto again = makeStoredForm();
    QCOMPARE(table(*again), afterB);
    QVERIFY(!again->mKeys->isChecked());
    QCOMPARE(speedMarks(*again), QStringLiteral("F"));
    QCOMPARE(config.files(), QStringList{"settings.reg"});
}

// While another program holds the store's lock past the wait, the save still reads the table as
// stored now and enters this run's result into it, and says on standard error that it went
// ahead without the lock. Catches the stale table written over the other game's result.
void SettingsStoreTest::lockedStoreIsStillReadAndReplayedOnto() {
    Config config;
    config.storeValues({"\"Ctr1\"=dword:00000001", "\"Name1\"=\"Régi\""});
    auto a = makeStoredForm();
    auto b = makeImpatientForm();
    recordResult(*a, 2, QStringLiteral("Anna"));
    recordResult(*b, 5, QStringLiteral("Béla"));
    QCOMPARE(closeAndCollectErrors(*a), QStringList{});

    RegFileKey holder(config.path().toStdString());
    QVERIFY(holder.lockStore(std::chrono::milliseconds(0), true));
    QString note;
    {
        const CapturedStandardError captured;
        QCOMPARE(closeAndCollectErrors(*b), QStringList{});
        note = captured.text();
    }
    holder.unlockStore();
    QVERIFY2(note.contains(QStringLiteral("without the store's lock")), qPrintable(note));
    QCOMPARE(table(*makeStoredForm()), (QStringList{"Béla:5", "Anna:2", "Régi:1"}));
}

enum class Damage { Truncated, Emptied, Garbage, RetypedName };
Q_DECLARE_METATYPE(Damage)

void SettingsStoreTest::storeDamagedWhileRunningKeepsTheRowsShown_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("report"); // %1 the settings file
    QTest::newRow("truncated") << Damage::Truncated
                               << "Cannot read settings from '%1': line 7: the string has no "
                                  "closing quote.";
    QTest::newRow("emptied") << Damage::Emptied
                             << "Cannot read settings from '%1': line 1: expected the header "
                                "'Windows Registry Editor Version 5.00'";
    QTest::newRow("garbage") << Damage::Garbage
                             << "Cannot read settings from '%1': line 2: invalid UTF-8 text.";
    QTest::newRow("a name retyped") << Damage::RetypedName << "Invalid data type for 'Name2'";
}

// The stored file is damaged while the game runs. The save cannot read the table whole, so it
// writes the table the game showed, this run's result in it, keeps the damaged file as the
// backup, and says why. Catches the rows the game showed replaced by this run's results alone.
void SettingsStoreTest::storeDamagedWhileRunningKeepsTheRowsShown() {
    QFETCH(Damage, damage);
    QFETCH(QString, report);
    Config config;
    config.storeValues({"\"Ctr1\"=dword:0000000a", "\"Name1\"=\"Anna\"", "\"Ctr2\"=dword:00000008",
                        "\"Name2\"=\"Béla\""});
    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    recordResult(*form, 9, QStringLiteral("Cili"));

    QByteArray damaged;
    switch (damage) {
    case Damage::Truncated:
        damaged = config.bytes();
        damaged.chop(4);
        break;
    case Damage::Emptied:
        break;
    case Damage::Garbage:
        damaged = QByteArrayLiteral("\x7f\x01garbage\n\xff\xfe");
        break;
    case Damage::RetypedName:
        damaged = config.bytes().replace("\"Name2\"=\"B\xc3\xa9la\"", "\"Name2\"=dword:00000001");
        break;
    }
    config.storeBytes(damaged);

    QCOMPARE(closeAndCollectErrors(*form), QStringList{report.arg(config.path())});
    QCOMPARE(table(*form), (QStringList{"Anna:10", "Cili:9", "Béla:8"}));
    QCOMPARE(table(*makeStoredForm()), (QStringList{"Anna:10", "Cili:9", "Béla:8"}));
    if (damage == Damage::Emptied)
        QVERIFY(!QFile::exists(config.backupPath())); // nothing to keep
    else
        QCOMPARE(config.bytes(config.backupPath()), damaged);
}

void SettingsStoreTest::valuesOfOthersPastTheLimitAreSetAsideAndSaidOnce_data() {
    QTest::addColumn<bool>("inTheGamesKey"); // else in a key of its own
    QTest::newRow("12 M tabs in a text of the game's key") << true;
    QTest::newRow("hex data on one line in another key") << false;
}

// A file the game reads, whose rewrite in regedit's form would pass the 64 MB limit because of
// values the game does not own (12 M tabs become hex(1) at some 6 bytes a character; hex data
// on one line gets folded, CRLF and UTF-16). Catches every later save failing, and this run's
// result lost with it: the game's settings and table are saved, the file as it was is kept in
// settings.reg.too-large-1, the player is told where at the exit, once.
void SettingsStoreTest::valuesOfOthersPastTheLimitAreSetAsideAndSaidOnce() {
    QFETCH(bool, inTheGamesKey);
    Config config;
    QByteArray text = (Header + GameKeyLine).toUtf8() +
                      "\"Keys\"=dword:00000001\n\"Ctr1\"=dword:0000000a\n\"Name1\"=\"Anna\"\n";
    if (inTheGamesKey) {
        text += "\"Notes\"=\"" + QByteArray(12 << 20, '\t') + "\"\n";
    } else {
        text += "\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Blob\"=hex:ab";
        text.reserve(64 << 20);
        while (text.size() < (64 << 20) - 16)
            text += ",ab";
        text += '\n';
    }
    config.storeBytes(text);

    auto form = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    recordResult(*form, 9, QStringLiteral("Cili"));
    QCOMPARE(closeAndCollectErrors(*form),
             QStringList{QStringLiteral("Settings saved to '%1' without the rest of the file, "
                                        "which would make it larger than 64 MB; the file as it "
                                        "was is kept in '%1.too-large-1'")
                             .arg(config.path())});
    QCOMPARE(config.bytes(config.path() + QStringLiteral(".too-large-1")), text);
    QVERIFY(config.bytes().startsWith("\xff\xfe"));
    QCOMPARE(
        config.storedValues(),
        (QStringList{"\"Keys\"=dword:00000001", "\"Ctr1\"=dword:0000000a", "\"Name1\"=\"Anna\"",
                     "\"Sound\"=dword:00000000", "\"SoundDif\"=dword:00000000",
                     "\"Speed\"=dword:00000002", "\"Name2\"=\"Cili\"", "\"Ctr2\"=dword:00000009"}));

    form.reset();
    clearErrors();
    form = makeStoredForm();
    QCOMPARE(errors(), QStringList{});
    QCOMPARE(table(*form), (QStringList{"Anna:10", "Cili:9"}));
    QVERIFY(form->mKeys->isChecked());
    QCOMPARE(closeAndCollectErrors(*form), QStringList{});
    QCOMPARE(config.files(), (QStringList{"settings.reg", "settings.reg.too-large-1"}));
}

MNEMORA_TEST_MAIN(SettingsStoreTest)
#include "tst_SettingsStore.moc"
