// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The menu commands and the settings held in their check marks: speed, keys, sound, pitches.
#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "support/RecordingMidiPort.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

MainFormDevices recordingDevices(const std::shared_ptr<MidiLog>& log) {
    MainFormDevices devices = TestSupport::silentDevices();
    devices.midiPort = [log] { return std::make_unique<RecordingMidiPort>(log); };
    return devices;
}

QAction* speedItem(const tMainForm& form, int tag) {
    const std::array<QAction*, 3> items{form.mSpeedLow, form.mSpeedMid, form.mSpeedHigh};
    return items[static_cast<std::size_t>(tag - 1)];
}

void sendKey(tMainForm& form, QEvent::Type type, Qt::Key key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(form.StartBtn, &event);
}

int ticksWhile(tMainForm& form, GamePhase phase, int limit = 1000) {
    int ticks = 0;
    while (form.Phase == phase && ticks < limit) {
        form.TmrTimer();
        ++ticks;
    }
    return ticks;
}

// Ticks that the first step of a new game stays lit.
int firstStepLitTicks(tMainForm& form) {
    form.StartClick();
    ticksWhile(form, gpShowDark);
    return form.Phase == gpShowLit ? ticksWhile(form, gpShowLit) : -1;
}

// The real settings file, in a configuration folder of the test's own while it lives.
class OwnSettingsFile {
public:
    OwnSettingsFile()
        : wasSet_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          saved_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    ~OwnSettingsFile() {
        if (wasSet_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    OwnSettingsFile(const OwnSettingsFile&) = delete;
    OwnSettingsFile& operator=(const OwnSettingsFile&) = delete;

    static MainFormDevices devices() {
        MainFormDevices devices = TestSupport::silentDevices();
        devices.registryKey = [] { return makeSystemRegistryKey(); };
        return devices;
    }
    // The stored "Speed", or -1 when there is none.
    static int storedSpeed() {
        auto key = makeSystemRegistryKey();
        int speed = -1;
        if (key->openKeyReadOnly("\\Software\\Mnemora") &&
            key->getDataType("Speed") == RegType::Dword)
            speed = key->readInteger("Speed");
        key->closeKey();
        return speed;
    }

private:
    QTemporaryDir dir_;
    bool wasSet_;
    QByteArray saved_;
};

enum class Command { SpeedSlow, SpeedFast, Keys, SoundOn, SoundOff, SoundDif };

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(GamePhase)

class MenuCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::clearErrors(); }

    // Guards the starting state the closing steps of loading leave when nothing is stored.
    void startupChecksMediumSpeedOnlyAndDisablesSoundDif() {
        auto form = TestSupport::makeForm();
        QVERIFY(!form->mSpeedLow->isChecked());
        QVERIFY(form->mSpeedMid->isChecked());
        QVERIFY(!form->mSpeedHigh->isChecked());
        QVERIFY(!form->mKeys->isChecked());
        QVERIFY(!form->mSound->isChecked());
        QVERIFY(!form->mSoundDif->isChecked());
        QVERIFY(!form->mSoundDif->isEnabled());
        for (QAction* item : {form->mSpeedLow, form->mSpeedMid, form->mSpeedHigh, form->mKeys,
                              form->mSound, form->mGameNew, form->mTop, form->mExit})
            QVERIFY(item->isEnabled());
    }

    void speedCommandChecksExactlyTheChosenItem_data() {
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("mid");
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("chosen");
        QTest::newRow("medium, choose slow") << false << true << false << 1;
        QTest::newRow("medium, choose medium again") << false << true << false << 2;
        QTest::newRow("medium, choose fast") << false << true << false << 3;
        QTest::newRow("slow, choose slow again") << true << false << false << 1;
        QTest::newRow("fast, choose medium") << false << false << true << 2;
        QTest::newRow("none checked, choose fast") << false << false << false << 3;
        QTest::newRow("all checked, choose slow") << true << true << true << 1;
    }
    // Would catch an item that toggles itself (unchecking the speed already chosen) or a command
    // that leaves another speed checked.
    void speedCommandChecksExactlyTheChosenItem() {
        QFETCH(bool, low);
        QFETCH(bool, mid);
        QFETCH(bool, high);
        QFETCH(int, chosen);
        auto form = TestSupport::makeForm();
        form->mSpeedLow->setChecked(low);
        form->mSpeedMid->setChecked(mid);
        form->mSpeedHigh->setChecked(high);

        speedItem(*form, chosen)->trigger();

        QCOMPARE(form->mSpeedLow->isChecked(), chosen == 1);
        QCOMPARE(form->mSpeedMid->isChecked(), chosen == 2);
        QCOMPARE(form->mSpeedHigh->isChecked(), chosen == 3);
    }

    void everySpeedOfTheTableIsOfferedSavedAndReadBack_data() {
        QTest::addColumn<int>("row");
        for (std::size_t row = 0; row < Speeds.size(); ++row)
            QTest::addRow("%s", Speeds[row].menuText) << int(row);
    }
    // Would catch a speed added to the table but missing from the menu, one whose item carries
    // another Tag, or one that is saved or read back as another speed.
    void everySpeedOfTheTableIsOfferedSavedAndReadBack() {
        QFETCH(int, row);
        const Speed& speed = Speeds[static_cast<std::size_t>(row)];
        OwnSettingsFile settings;
        auto form = TestSupport::makeForm(OwnSettingsFile::devices());
        const QList<QAction*> items = form->mSpeed->actions();
        QCOMPARE(items.size(), qsizetype(Speeds.size()));
        QAction* item = items[row];
        QCOMPARE(item->text(), QString::fromUtf8(speed.menuText));
        QCOMPARE(item->data().toInt(), int{speed.level});

        item->trigger();
        form->close();
        const int stored = OwnSettingsFile::storedSpeed();
        auto again = TestSupport::makeForm(OwnSettingsFile::devices());

        QCOMPARE(stored, int{speed.level});
        QVERIFY(again->mSpeed->actions()[row]->isChecked());
        QCOMPARE(firstStepLitTicks(*again), speed.ticks);
        QVERIFY(TestSupport::errors().isEmpty());
    }

    void twoSpeedMarksKeepTheirOwnRulesForTicksAndSaving_data() {
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("mid");
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("litTicks");
        QTest::addColumn<int>("saved");
        QTest::newRow("slow and medium") << true << true << false << 6 << 1;
        QTest::newRow("medium and fast") << false << true << true << 4 << 3;
        QTest::newRow("slow and fast") << true << false << true << 6 << 3;
        QTest::newRow("all three") << true << true << true << 6 << 3;
    }
    // The marks are kept exclusive, but the two rules differ should they ever not be: the step
    // length takes the slowest mark checked, while the save takes fast over slow over medium.
    // Would catch either rule written as the other.
    void twoSpeedMarksKeepTheirOwnRulesForTicksAndSaving() {
        QFETCH(bool, low);
        QFETCH(bool, mid);
        QFETCH(bool, high);
        QFETCH(int, litTicks);
        QFETCH(int, saved);
        OwnSettingsFile settings;
        auto form = TestSupport::makeForm(OwnSettingsFile::devices());
        form->mSpeedLow->setChecked(low);
        form->mSpeedMid->setChecked(mid);
        form->mSpeedHigh->setChecked(high);

        const int ticks = firstStepLitTicks(*form);
        form->close();

        QCOMPARE(ticks, litTicks);
        QCOMPARE(OwnSettingsFile::storedSpeed(), saved);
    }

    // A stored value that cannot be read stops the loading there: what was read before it stays
    // in force (here "SoundDif" and "Speed"), what comes after is not read (the keys and their
    // captions), and the error is shown once. Would catch a load that throws away what it read,
    // one that reads on past the error, or an error shown twice (by loading and again by the
    // start-up that called it).
    void valuesReadBeforeALoadErrorKeepTheirEffect() {
        OwnSettingsFile settings;
        {
            auto key = makeSystemRegistryKey();
            QVERIFY(key->openKey("\\Software\\Mnemora", true));
            key->writeBool("SoundDif", true);
            key->writeInteger("Speed", SpeedSlow);
            key->writeString("Keys", "on");
            key->closeKey();
        }

        auto form = TestSupport::makeForm(OwnSettingsFile::devices());
        const QStringList shown = TestSupport::errors();
        const QString caption = form->Btn1->caption();
        const int ticks = firstStepLitTicks(*form);
        form->close();

        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().contains(QStringLiteral("'Keys'")), qPrintable(shown.front()));
        QVERIFY(form->mSoundDif->isChecked());
        QVERIFY(form->mSpeedLow->isChecked() && !form->mSpeedMid->isChecked());
        QCOMPARE(ticks, 6);
        QVERIFY(!form->mKeys->isChecked());
        QVERIFY(caption.isEmpty());
        QCOMPARE(OwnSettingsFile::storedSpeed(), int{SpeedSlow});
        QCOMPARE(TestSupport::errors(), shown);
    }

    void newSpeedTakesEffectAtTheNextStretch_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("litTicks");
        QTest::addColumn<int>("darkTicks");
        QTest::newRow("medium to slow") << 2 << 1 << 4 << 5;
        QTest::newRow("slow to fast") << 1 << 3 << 6 << 2;
        QTest::newRow("fast to medium") << 3 << 2 << 3 << 3;
    }
    // Would catch a speed command that cuts short or stretches the lit step already showing.
    void newSpeedTakesEffectAtTheNextStretch() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, litTicks);
        QFETCH(int, darkTicks);
        auto form = TestSupport::makeForm();
        speedItem(*form, before)->trigger();
        form->StartClick();
        ticksWhile(*form, gpShowDark);
        QCOMPARE(form->Phase, gpShowLit);

        speedItem(*form, after)->trigger();

        QCOMPARE(ticksWhile(*form, gpShowLit), litTicks);
        // The tick that ends the lit step is the first of the dark one.
        QCOMPARE(ticksWhile(*form, gpShowDark), darkTicks);
        QCOMPARE(form->Phase, gpAnswer);
    }

    void keysCommandTogglesKeyboardControlAndCaptions_data() {
        QTest::addColumn<bool>("keysBefore");
        QTest::newRow("off to on") << false;
        QTest::newRow("on to off") << true;
    }
    // Would catch captions left behind the check mark, or key handling that reads a stale state.
    void keysCommandTogglesKeyboardControlAndCaptions() {
        QFETCH(bool, keysBefore);
        auto form = TestSupport::makeForm();
        if (keysBefore)
            form->mKeys->trigger();
        form->StartClick();
        QVERIFY(TestSupport::tickUntilAnswer(*form) > 0);

        form->mKeys->trigger();

        const bool keysOn = !keysBefore;
        QCOMPARE(form->mKeys->isChecked(), keysOn);
        const QStringList captions{form->Btn1->caption(), form->Btn2->caption(),
                                   form->Btn3->caption(), form->Btn4->caption()};
        QCOMPARE(captions,
                 keysOn ? QStringList({"8", "6", "2", "4"}) : QStringList({" ", " ", " ", " "}));
        // The next key follows the new state at once.
        sendKey(*form, QEvent::KeyPress, Qt::Key_Up);
        QCOMPARE(form->Btn1->lowered(), keysOn);
    }

    void soundCommandFollowsTheDevice_data() {
        QTest::addColumn<bool>("soundBefore");
        QTest::addColumn<bool>("deviceOpens");
        QTest::addColumn<bool>("soundDif");
        QTest::addColumn<bool>("soundAfter");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("closes");
        QTest::newRow("on, device opens") << false << true << false << true << 1 << 0;
        QTest::newRow("on, device opens, pitches kept") << false << true << true << true << 1 << 0;
        QTest::newRow("on, no device") << false << false << false << false << 1 << 0;
        QTest::newRow("on, no device, pitches kept") << false << false << true << false << 1 << 0;
        QTest::newRow("off") << true << true << false << false << 0 << 1;
        QTest::newRow("off, pitches kept") << true << true << true << false << 0 << 1;
    }
    // Would catch a check mark that claims sound without a device, a "&Különböző hangmagasság"
    // enabled while sound is off, or one that loses its check mark when disabled.
    void soundCommandFollowsTheDevice() {
        QFETCH(bool, soundBefore);
        QFETCH(bool, deviceOpens);
        QFETCH(bool, soundDif);
        QFETCH(bool, soundAfter);
        QFETCH(int, opens);
        QFETCH(int, closes);
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSoundDif->setChecked(soundDif);
        if (soundBefore)
            form->mSound->trigger();
        *log = MidiLog{};
        log->openSucceeds = deviceOpens;

        form->mSound->trigger();

        QCOMPARE(form->mSound->isChecked(), soundAfter);
        QCOMPARE(form->mSoundDif->isEnabled(), soundAfter);
        QCOMPARE(form->mSoundDif->isChecked(), soundDif);
        QCOMPARE(log->opens, opens);
        QCOMPARE(log->closes, closes);
    }

    void soundDifCommandInvertsOnlyWhileSoundIsOn_data() {
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<bool>("checkedAfter");
        QTest::newRow("sound on, off to on") << true << false << true;
        QTest::newRow("sound on, on to off") << true << true << false;
        QTest::newRow("sound off, cannot be chosen") << false << true << true;
    }
    // Would catch an item that can be chosen while disabled, or a command that does not invert.
    void soundDifCommandInvertsOnlyWhileSoundIsOn() {
        QFETCH(bool, soundOn);
        QFETCH(bool, checkedBefore);
        QFETCH(bool, checkedAfter);
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        if (soundOn)
            form->mSound->trigger();
        form->mSoundDif->setChecked(checkedBefore);

        form->mSoundDif->trigger();

        QCOMPARE(form->mSoundDif->isChecked(), checkedAfter);
    }

    void changesInTheMiddleOfAGameDoNotInterruptIt_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<GamePhase>("phase");
        const std::pair<Command, const char*> commands[] = {
            {Command::SpeedSlow, "slow"},     {Command::SpeedFast, "fast"},
            {Command::Keys, "keys"},          {Command::SoundOn, "sound on"},
            {Command::SoundOff, "sound off"}, {Command::SoundDif, "pitches"},
        };
        const std::pair<GamePhase, const char*> phases[] = {
            {gpShowDark, "dark"}, {gpShowLit, "lit"}, {gpAnswer, "answer"}};
        for (const auto& [command, commandName] : commands)
            for (const auto& [phase, phaseName] : phases)
                QTest::addRow("%s during %s", commandName, phaseName) << command << phase;
    }
    // Would catch a command that restarts the round, moves the step being shown or judged, or
    // touches the score.
    void changesInTheMiddleOfAGameDoNotInterruptIt() {
        QFETCH(Command, command);
        QFETCH(GamePhase, phase);
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        if (command == Command::SoundOff || command == Command::SoundDif)
            form->mSound->trigger();
        form->StartClick();
        QVERIFY(TestSupport::tickUntilAnswer(*form) > 0);
        TestSupport::playRound(*form);
        for (int ticks = 0; form->Phase != phase && ticks < 1000; ++ticks)
            form->TmrTimer();
        QCOMPARE(form->Phase, phase);
        const int seqPos = form->SeqPos;
        const int seqLength = form->SeqLength;
        const int countdown = form->Countdown;
        const int score = form->Score;

        switch (command) {
        case Command::SpeedSlow:
            form->mSpeedLow->trigger();
            break;
        case Command::SpeedFast:
            form->mSpeedHigh->trigger();
            break;
        case Command::Keys:
            form->mKeys->trigger();
            break;
        case Command::SoundOn:
        case Command::SoundOff:
            form->mSound->trigger();
            break;
        case Command::SoundDif:
            form->mSoundDif->trigger();
            break;
        }

        QCOMPARE(form->Phase, phase);
        QCOMPARE(form->SeqPos, seqPos);
        QCOMPARE(form->SeqLength, seqLength);
        QCOMPARE(form->Countdown, countdown);
        QCOMPARE(form->Score, score);
        QVERIFY(form->StartBtn->isHidden());
        QVERIFY(TestSupport::errors().isEmpty());
    }
};

MNEMORA_TEST_MAIN(MenuCommandsTest)
#include "tst_menucommands.moc"
