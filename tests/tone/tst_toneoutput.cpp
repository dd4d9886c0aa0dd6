// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tone output through a recording device: the exact messages, when they are sent, and how
// the sound setting follows a device that opens, fails, or fails later.
#include "pads/PadPanel.h"
#include "pads/PadTable.h"
#include "settings/RegistryKey.h"
#include "support/RecordingMidiPort.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <thread>

using Messages = QList<quint32>;

namespace {

constexpr quint32 Instrument = 0x000051C0;
constexpr quint32 Silence = 0x000078B0;
constexpr quint32 SinglePitch = 0x007F2F90;
// Index 0 is no pad.
constexpr std::array<quint32, 5> PadPitch{0, 0x007F3090, 0x007F3490, 0x007F3890, 0x007F3C90};

MainFormDevices recordingDevices(const std::shared_ptr<MidiLog>& log) {
    MainFormDevices devices = TestSupport::silentDevices();
    devices.midiPort = [log] { return std::make_unique<RecordingMidiPort>(log); };
    return devices;
}

// The settings store in a temporary config folder, for as long as it lives.
class TemporaryStore {
public:
    TemporaryStore() : saved_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    }
    ~TemporaryStore() { qputenv("XDG_CONFIG_HOME", saved_); }
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;

    void writeSound(bool on) {
        auto key = makeSystemRegistryKey();
        QVERIFY(key->openKey("\\Software\\Mnemora", true));
        key->writeBool("Sound", on);
        key->closeKey();
    }
    // -1 when nothing is stored.
    int readSound() {
        auto key = makeSystemRegistryKey();
        const int sound = key->openKeyReadOnly("\\Software\\Mnemora") && key->valueExists("Sound")
                              ? int{key->readBool("Sound")}
                              : -1;
        key->closeKey();
        return sound;
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

Messages sent(const MidiLog& log) {
    return Messages(log.messages.begin(), log.messages.end());
}

PadPanel* pad(tMainForm& form, PadIndex index) {
    return form.Pads[static_cast<std::size_t>(index)];
}

void sendKey(tMainForm& form, QEvent::Type type, Qt::Key key, bool autoRepeat) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(form.StartBtn, &event);
}

// A recording device that keeps the failure handler of each opening, so a test can report a
// failure late, from another thread, as a loading synthesizer does.
class LateFailingPort : public RecordingMidiPort {
public:
    LateFailingPort(std::shared_ptr<MidiLog> log,
                    std::shared_ptr<std::vector<std::function<void()>>> handlers)
        : RecordingMidiPort(std::move(log)), handlers_(std::move(handlers)) {}
    void setFailureHandler(std::function<void()> handler) override {
        handlers_->push_back(std::move(handler));
    }

private:
    std::shared_ptr<std::vector<std::function<void()>>> handlers_;
};

using FailureHandlers = std::vector<std::function<void()>>;

// A window whose MIDI device records into log and keeps its failure handlers in handlers.
std::unique_ptr<tMainForm>
formWithLateFailingPort(const std::shared_ptr<MidiLog>& log,
                        const std::shared_ptr<FailureHandlers>& handlers) {
    MainFormDevices devices = recordingDevices(log);
    devices.midiPort = [log, handlers] { return std::make_unique<LateFailingPort>(log, handlers); };
    return TestSupport::makeForm(std::move(devices));
}

void failFromAnotherThread(const std::function<void()>& handler) {
    std::thread(handler).join();
}

enum class PadOperation { ShowStepOn, ShowStepOff, PressPad, ReleasePad, ReleaseAllPads };

} // namespace

Q_DECLARE_METATYPE(PadOperation)

class ToneOutputTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::clearErrors(); }

    void padOperationsSendExactMessages_data() {
        QTest::addColumn<PadOperation>("operation");
        QTest::addColumn<int>("padIndex");
        QTest::addColumn<bool>("soundDif");
        QTest::addColumn<Messages>("expected");
        for (PadIndex p = 1; p <= PadCount; ++p) {
            for (bool soundDif : {false, true}) {
                const char* pitches = soundDif ? "own pitch" : "single pitch";
                const quint32 tone = soundDif ? PadPitch[static_cast<std::size_t>(p)] : SinglePitch;
                QTest::addRow("ShowStepOn %d, %s", p, pitches)
                    << PadOperation::ShowStepOn << p << soundDif << Messages{Instrument, tone};
                QTest::addRow("PressPad %d, %s", p, pitches)
                    << PadOperation::PressPad << p << soundDif << Messages{Instrument, tone};
                QTest::addRow("ShowStepOff %d, %s", p, pitches)
                    << PadOperation::ShowStepOff << p << soundDif << Messages{Silence};
                QTest::addRow("ReleasePad %d, %s", p, pitches)
                    << PadOperation::ReleasePad << p << soundDif << Messages{Silence};
            }
        }
        for (bool soundDif : {false, true})
            QTest::addRow("ReleaseAllPads, %s", soundDif ? "own pitch" : "single pitch")
                << PadOperation::ReleaseAllPads << 0 << soundDif
                << Messages{Silence, Silence, Silence, Silence};
    }
    // Would catch a wrong byte order or pitch, a missing instrument message before a tone, a
    // note-off instead of the silence message, or a single silence for all four pads.
    void padOperationsSendExactMessages() {
        QFETCH(PadOperation, operation);
        QFETCH(int, padIndex);
        QFETCH(bool, soundDif);
        QFETCH(Messages, expected);
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSound->trigger();
        form->mSoundDif->setChecked(soundDif);
        log->messages.clear();

        switch (operation) {
        case PadOperation::ShowStepOn:
            form->ShowStepOn(padIndex);
            break;
        case PadOperation::ShowStepOff:
            form->ShowStepOff(padIndex);
            break;
        case PadOperation::PressPad:
            form->PressPad(pad(*form, padIndex));
            break;
        case PadOperation::ReleasePad:
            form->ReleasePad(pad(*form, padIndex));
            break;
        case PadOperation::ReleaseAllPads:
            form->ReleaseAllPads();
            break;
        }

        QCOMPARE(sent(*log), expected);
    }

    // Would catch tones played with sound switched off, through a device that was closed.
    void soundOffSendsNothing() {
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSound->trigger();
        form->mSound->trigger();
        log->messages.clear();

        form->ShowStepOn(1);
        form->PressPad(form->Btn2);
        form->ReleaseAllPads();

        QCOMPARE(sent(*log), Messages{});
    }

    // Would catch the idle cycle sounding the pads it lights.
    void idleCycleSendsNothing() {
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSound->trigger();
        log->messages.clear();

        QSet<PadIndex> lit;
        for (int tick = 0; tick < 2 * PadCount; ++tick) {
            form->TmrTimer();
            lit.insert(form->AttractPad);
        }

        QCOMPARE(lit.size(), PadCount);
        QCOMPARE(sent(*log), Messages{});
    }

    // Would catch a held key sounding only on its first key-down, or the repeated key-ups that
    // some systems send in between silencing the tone.
    void heldControlKeyResendsTheToneWithEveryRepeat() {
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mKeys->trigger();
        form->mSound->trigger();
        form->mSoundDif->trigger();
        form->StartClick();
        QVERIFY(TestSupport::tickUntilAnswer(*form) > 0);
        const PadIndex first = TestSupport::rightPad(*form, 1);
        const Qt::Key key = PadKeyTable[static_cast<std::size_t>(first)].arrow;
        const quint32 tone = PadPitch[static_cast<std::size_t>(first)];
        log->messages.clear();

        sendKey(*form, QEvent::KeyPress, key, false);
        for (int repeat = 0; repeat < 3; ++repeat) {
            sendKey(*form, QEvent::KeyRelease, key, true);
            sendKey(*form, QEvent::KeyPress, key, true);
        }
        QCOMPARE(sent(*log), (Messages{Instrument, tone, Instrument, tone, Instrument, tone,
                                       Instrument, tone}));
        log->messages.clear();
        sendKey(*form, QEvent::KeyRelease, key, false);

        // The release silences the tone and is judged right, which starts the next round.
        QCOMPARE(form->Score, 1);
        QCOMPARE(sent(*log), (Messages{Silence, Silence, Silence, Silence, Silence}));
    }

    // Would catch the pitch setting changing a tone already sounding, or being read only when
    // the device opens.
    void soundDifTakesEffectFromTheNextTone() {
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSound->trigger();
        form->PressPad(form->Btn3);
        form->mSoundDif->trigger();
        QCOMPARE(sent(*log), (Messages{Instrument, SinglePitch}));

        form->PressPad(form->Btn3);

        QCOMPARE(sent(*log), (Messages{Instrument, SinglePitch, Instrument, PadPitch[3]}));
    }

    // Would catch the pitch setting being lost while sound was off.
    void soundDifComesBackWithSound() {
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSound->trigger();
        form->mSoundDif->trigger();
        form->mSound->trigger();
        QVERIFY(form->mSoundDif->isChecked());
        QVERIFY(!form->mSoundDif->isEnabled());

        form->mSound->trigger();
        log->messages.clear();
        form->ShowStepOn(4);

        QCOMPARE(sent(*log), (Messages{Instrument, PadPitch[4]}));
    }

    void closingSendsNoSilence_data() {
        QTest::addColumn<bool>("byClosingTheWindow");
        QTest::newRow("sound switched off") << false;
        QTest::newRow("window closed") << true;
    }
    // Would catch a silence message sent on closing, which the device never gets.
    void closingSendsNoSilence() {
        QFETCH(bool, byClosingTheWindow);
        auto log = std::make_shared<MidiLog>();
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSound->trigger();
        form->PressPad(form->Btn1);

        if (byClosingTheWindow)
            form->close();
        else
            form->mSound->trigger();

        QCOMPARE(log->closes, 1);
        QCOMPARE(sent(*log), (Messages{Instrument, SinglePitch}));
        QVERIFY(!form->mSound->isChecked());
    }

    // Would catch a failed opening that leaves sound checked, or a failure remembered so that
    // switching sound on again does not try the device again.
    void failingDeviceLeavesSoundOffAndIsTriedAgain() {
        auto log = std::make_shared<MidiLog>();
        log->openSucceeds = false;
        auto form = TestSupport::makeForm(recordingDevices(log));
        form->mSoundDif->setChecked(true);

        form->mSound->trigger();
        QVERIFY(!form->mSound->isChecked());
        QVERIFY(!form->mSoundDif->isEnabled());
        form->PressPad(form->Btn1);
        QCOMPARE(sent(*log), Messages{});

        form->mSound->trigger();
        QCOMPARE(log->opens, 2);
        QVERIFY(!form->mSound->isChecked());

        log->openSucceeds = true;
        form->mSound->trigger();
        QCOMPARE(log->opens, 3);
        QVERIFY(form->mSound->isChecked());
        QVERIFY(form->mSoundDif->isEnabled());
        QVERIFY(form->mSoundDif->isChecked());
        QVERIFY(TestSupport::errors().isEmpty());
    }

    // Would catch a device that fails after opening staying checked, or its report (which
    // comes from another thread) being handled off the interface thread.
    void lateFailureClosesTheDevice() {
        auto log = std::make_shared<MidiLog>();
        auto handlers = std::make_shared<FailureHandlers>();
        auto form = formWithLateFailingPort(log, handlers);
        form->mSound->trigger();
        QVERIFY(form->mSound->isChecked());
        QCOMPARE(handlers->size(), std::size_t{1});

        failFromAnotherThread(handlers->back());

        QTRY_VERIFY(!form->mSound->isChecked());
        QVERIFY(!form->mSoundDif->isEnabled());
        QCOMPARE(log->closes, 1);
        form->PressPad(form->Btn1);
        QCOMPARE(sent(*log), Messages{});

        form->mSound->trigger();
        QVERIFY(form->mSound->isChecked());
        QCOMPARE(log->opens, 2);
    }

    // Would catch the late failure of an earlier opening closing the device opened since.
    void failureOfAnEarlierOpeningIsIgnored() {
        auto log = std::make_shared<MidiLog>();
        auto handlers = std::make_shared<FailureHandlers>();
        auto form = formWithLateFailingPort(log, handlers);
        form->mSound->trigger();
        form->mSound->trigger();
        form->mSound->trigger();
        QCOMPARE(handlers->size(), std::size_t{2});

        failFromAnotherThread(handlers->front());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();

        QVERIFY(form->mSound->isChecked());
        QCOMPARE(log->closes, 1);
    }

    void startupOpeningWaitsForTheFirstFrame_data() {
        QTest::addColumn<bool>("opens");
        QTest::newRow("device opens") << true;
        QTest::newRow("device refuses") << false;
    }
    // Would catch the opening at start-up slowing the first frame, an opening that never comes,
    // or a refused one that leaves sound checked once it has concluded.
    void startupOpeningWaitsForTheFirstFrame() {
        QFETCH(bool, opens);
        auto log = std::make_shared<MidiLog>();
        log->openSucceeds = opens;
        MainFormDevices devices = recordingDevices(log);
        devices.openToneAfterFirstFrame = true;
        auto form = TestSupport::makeForm(std::move(devices));
        form->mSound->setChecked(true);
        form->OpenTone(); // as LoadSettings does with sound stored as on

        QCOMPARE(log->opens, 0);
        QVERIFY(form->mSound->isChecked());
        form->show();
        QTRY_COMPARE(log->opens, 1);
        QCOMPARE(form->mSound->isChecked(), opens);
        QCOMPARE(form->mSoundDif->isEnabled(), opens);
        form->PressPad(form->Btn1);
        QCOMPARE(sent(*log).size(), opens ? 2 : 0);
    }

    // Would catch a close before the deferred opening has concluded saving "Sound" as off (or
    // opening the device on the way out), and switching sound off while the opening waits
    // leaving it to open later.
    void closeOrSoundOffBeforeTheDeferredOpening() {
        TemporaryStore store;
        store.writeSound(true);
        const auto makeDeferringForm = [](const std::shared_ptr<MidiLog>& log) {
            MainFormDevices devices = recordingDevices(log);
            devices.registryKey = [] { return makeSystemRegistryKey(); };
            devices.openToneAfterFirstFrame = true;
            return TestSupport::makeForm(std::move(devices));
        };

        auto log = std::make_shared<MidiLog>();
        auto closed = makeDeferringForm(log);
        QVERIFY(closed->mSound->isChecked());
        closed->close();
        QCOMPARE(store.readSound(), 1);
        QCOMPARE(log->opens, 0);

        auto switchedOff = makeDeferringForm(log);
        switchedOff->mSound->trigger();
        switchedOff->show();
        QVERIFY(QTest::qWaitForWindowExposed(switchedOff.get()));
        QCoreApplication::processEvents();
        QCOMPARE(log->opens, 0);
        QVERIFY(!switchedOff->mSound->isChecked());
        switchedOff->close();
        QCOMPARE(store.readSound(), 0);
    }
};

MNEMORA_TEST_MAIN(ToneOutputTest)
#include "tst_toneoutput.moc"
