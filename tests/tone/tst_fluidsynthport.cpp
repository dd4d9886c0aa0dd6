// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real synthesizer with the system's default SoundFont, played into an output the test pulls
// its sound from: the pads' tones and the silence that follows, the rest of the output and what
// wakes it, and an output that cannot start.
#include "pads/PadPanel.h"
#include "support/RecordingAudioOutput.h"
#include "support/TestSupport.h"
#include "tone/AudioAnalysis.h"
#include "tone/ConsoleCapture.h"
#include "tone/FluidSynthGame.h"
#include "tone/FluidSynthPort.h"

#include <QAction>
#include <QFile>

#include <atomic>
#include <vector>

namespace {

// A main window whose MIDI output is the real synthesizer playing into an output that the test
// pulls its sound from.
struct PulledGame : FluidSynthGame {
    std::shared_ptr<RecordingAudioOutput> output;

    explicit PulledGame(std::shared_ptr<RecordingAudioOutput> out = makeOutput())
        : FluidSynthGame(options(out)), output(std::move(out)) {}

    // Switches sound on and waits until the SoundFont has loaded.
    bool soundOn() {
        game().mSound->trigger();
        if (!port)
            return false;
        port->waitUntilSettled();
        return game().mSound->isChecked() && port->ready();
    }
    tMainForm& game() { return *form; }

    static std::shared_ptr<RecordingAudioOutput> makeOutput() {
        return std::make_shared<RecordingAudioOutput>();
    }
    static FluidSynthPort::Options options(const std::shared_ptr<RecordingAudioOutput>& out) {
        FluidSynthPort::Options options;
        options.outputs = {out};
        return options;
    }
};

bool hasSoundCard() {
    QFile cards(QStringLiteral("/proc/asound/cards"));
    return cards.open(QIODevice::ReadOnly) && !cards.readAll().contains("no soundcards");
}

} // namespace

class FluidSynthPortTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::clearErrors(); }

    // Would catch a lookup that misses Debian's default General MIDI SoundFont.
    void defaultSoundFontIsFound() {
        const std::string path = FluidSynthPort::defaultSoundFont();
        QVERIFY2(!path.empty(), "no General MIDI SoundFont: install timgm6mb-soundfont");
        QVERIFY(QFile::exists(QString::fromStdString(path)));
    }

    void eachPadSoundsItsPitchAndSilenceIsExact_data() {
        QTest::addColumn<int>("padIndex");
        QTest::addColumn<bool>("soundDif");
        QTest::addColumn<int>("key");
        const int keys[] = {0, 48, 52, 56, 60};
        for (PadIndex p = 1; p <= PadCount; ++p) {
            QTest::addRow("pad %d, single pitch", p) << p << false << 47;
            QTest::addRow("pad %d, own pitch", p) << p << true << keys[p];
        }
    }
    // Would catch messages decoded into the wrong key, channel or instrument, a note that does
    // not sound, and a silence that lets the tone ring on (a release, reverb or chorus tail).
    void eachPadSoundsItsPitchAndSilenceIsExact() {
        QFETCH(int, padIndex);
        QFETCH(bool, soundDif);
        QFETCH(int, key);
        PulledGame game;
        tMainForm& form = game.game();
        QVERIFY(game.soundOn());
        if (soundDif)
            form.mSoundDif->trigger();
        PadPanel* pad = form.Pads[static_cast<std::size_t>(padIndex)];
        RecordingAudioOutput& output = *game.output;

        form.PressPad(pad);
        output.playSeconds(0.1); // the attack
        const std::vector<float> tone = output.playSeconds(0.2);
        form.ReleasePad(pad);
        output.play(RecordingAudioOutput::Block);
        const std::vector<float> after = output.playSeconds(0.5);

        QVERIFY2(AudioAnalysis::rms(tone) > 0.01, "the pad's tone is not heard");
        const double heard =
            AudioAnalysis::fundamental(RecordingAudioOutput::left(tone), output.rate());
        const double expected = AudioAnalysis::keyFrequency(key);
        QVERIFY2(
            std::abs(heard / expected - 1) < 0.02,
            qPrintable(QStringLiteral("heard %1 Hz, expected %2 Hz").arg(heard).arg(expected)));
        QVERIFY2(AudioAnalysis::allZero(after), "sound after the silence message");
    }

    // Would catch an output that rests under a held tone (the pad falls silent after the idle
    // time), or one that never rests after the release.
    void heldPadKeepsTheOutputAwakeUntilItIsReleased() {
        PulledGame game;
        tMainForm& form = game.game();
        QVERIFY(game.soundOn());
        RecordingAudioOutput& output = *game.output;
        const double restSeconds = 88200.0 / output.rate();

        form.PressPad(form.Btn2);
        const std::vector<float> held = output.playSeconds(restSeconds + 1);
        const std::vector<float> stillHeld = output.playSeconds(0.1);
        const bool restedWhileHeld = output.rests > 0;
        form.ReleasePad(form.Btn2);
        output.playSeconds(restSeconds + 0.1);

        QVERIFY2(!restedWhileHeld, "the output rested while the pad was held");
        QVERIFY2(AudioAnalysis::rms(stillHeld) > 0.01, "the held pad's tone stopped");
        QVERIFY2(output.resting(), "the output does not rest after the release");
    }

    // Would catch silence messages piling up while the output rests (a held F2 releases the
    // four pads with every repeat) until the queue has no room for the next tone, a tone that
    // does not wake the output, or a silence message that wakes it for nothing.
    void restingOutputWakesForTheFirstToneAfterManySilences() {
        PulledGame game;
        tMainForm& form = game.game();
        QVERIFY(game.soundOn());
        form.mSoundDif->trigger();
        RecordingAudioOutput& output = *game.output;
        form.PressPad(form.Btn1);
        output.playSeconds(0.2);
        form.ReleasePad(form.Btn1);
        output.playSeconds(3);
        QVERIFY(output.resting());
        const int wakesBefore = output.wakes;

        for (int repeat = 0; repeat < 1000; ++repeat)
            form.ReleaseAllPads();
        const bool restedThroughSilence = output.resting();
        form.ShowStepOn(4);
        output.playSeconds(0.1);
        const std::vector<float> step = output.playSeconds(0.25);

        QVERIFY2(restedThroughSilence, "silence woke the resting output");
        QCOMPARE(output.wakes, wakesBefore + 1);
        QCOMPARE(game.port->lostMessages(), 0);
        const double heard =
            AudioAnalysis::fundamental(RecordingAudioOutput::left(step), output.rate());
        const double expected = AudioAnalysis::keyFrequency(60);
        QVERIFY2(
            std::abs(heard / expected - 1) < 0.02,
            qPrintable(QStringLiteral("heard %1 Hz, expected %2 Hz").arg(heard).arg(expected)));
    }

    // Would catch a port that reports success without a SoundFont, or waits to find out.
    void missingSoundFontFailsAtOnce() {
        FluidSynthPort::Options options;
        options.soundFont = "/nonexistent/none.sf2";
        FluidSynthPort port(options);
        QVERIFY(!port.open());
        QVERIFY(!port.ready());
    }

    // Would catch an output that cannot start being checked even for a moment (the switch
    // claiming a device before it opened), a failure reported late for an opening that already
    // said no, or FluidSynth, ALSA or PulseAudio writing their complaints to the console.
    void noAudioOutputLeavesSoundUncheckedWhenOpenToneReturns() {
        if (hasSoundCard())
            QSKIP("this machine has a sound card, so the ALSA output would open");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        std::atomic<int> failures = 0;
        FluidSynthGame game;
        tMainForm* form = game.form.get();
        form->mSoundDif->setChecked(true);

        ConsoleCapture console;
        form->mSound->trigger();
        const bool checkedWhenOpened = form->mSound->isChecked();
        QCoreApplication::processEvents();
        const std::string printed = console.finish();

        QVERIFY(!checkedWhenOpened);
        QVERIFY(!form->mSound->isChecked());
        QVERIFY(!form->mSoundDif->isEnabled());
        QVERIFY(form->mSoundDif->isChecked());
        QCOMPARE(QString::fromStdString(printed), QString());

        // Straight on the port: a refusal is final, with no report afterwards.
        FluidSynthPort* port = game.port;
        port->setFailureHandler([&failures] { ++failures; });
        QVERIFY(!port->open());
        QCOMPARE(port->output(), nullptr);
        port->waitUntilSettled();
        port->close();
        qunsetenv("PULSE_SERVER");
        QCOMPARE(failures.load(), 0);
    }
};

MNEMORA_TEST_MAIN(FluidSynthPortTest)
#include "tst_fluidsynthport.moc"
