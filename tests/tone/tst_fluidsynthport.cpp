// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real synthesizer with the system's default SoundFont: the pads' tones rendered offline, the
// silence that follows, and an output that cannot start.
#include "support/TestSupport.h"
#include "tone/AudioAnalysis.h"
#include "tone/ConsoleCapture.h"
#include "tone/FluidSynthGame.h"

#include "pads/PadPanel.h"
#include "tone/FluidSynthPort.h"

#include <QAction>
#include <QFile>

#include <atomic>
#include <vector>

namespace {

// FluidSynth renders in blocks of this many frames.
constexpr int RenderBlock = 64;

struct Stereo {
    std::vector<float> left, right;
};

Stereo render(FluidSynthPort& port, double seconds) {
    const int frames = static_cast<int>(seconds * port.sampleRate()) / RenderBlock * RenderBlock;
    Stereo out{std::vector<float>(static_cast<std::size_t>(frames)),
               std::vector<float>(static_cast<std::size_t>(frames))};
    port.render(out.left.data(), out.right.data(), frames);
    return out;
}

// A main window whose MIDI output is a synthesizer without audio, rendered by the test.
struct OfflineGame : FluidSynthGame {
    OfflineGame() : FluidSynthGame(offline()) {}
    static FluidSynthPort::Options offline() {
        FluidSynthPort::Options options;
        options.audio = false;
        return options;
    }
};

bool hasSoundCard() {
    QFile cards(QStringLiteral("/proc/asound/cards"));
    return cards.open(QIODevice::ReadOnly) && !cards.readAll().contains("no soundcards");
}

} // namespace

class tst_FluidSynthPort : public QObject {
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
        OfflineGame game;
        tMainForm& form = *game.form;
        form.mSound->trigger();
        QVERIFY(form.mSound->isChecked());
        QVERIFY(game.port && game.port->ready());
        if (soundDif)
            form.mSoundDif->trigger();
        PadPanel* pad = form.Pads[static_cast<std::size_t>(padIndex)];

        form.PressPad(pad);
        render(*game.port, 0.1); // the attack
        const Stereo tone = render(*game.port, 0.2);
        form.ReleasePad(pad);
        render(*game.port, double{RenderBlock} / game.port->sampleRate());
        const Stereo after = render(*game.port, 0.5);

        QVERIFY2(AudioAnalysis::rms(tone.left) > 0.01, "the pad's tone is not heard");
        const double heard = AudioAnalysis::fundamental(tone.left, game.port->sampleRate());
        const double expected = AudioAnalysis::keyFrequency(key);
        QVERIFY2(
            std::abs(heard / expected - 1) < 0.02,
            qPrintable(QStringLiteral("heard %1 Hz, expected %2 Hz").arg(heard).arg(expected)));
        QVERIFY2(AudioAnalysis::allZero(after.left) && AudioAnalysis::allZero(after.right),
                 "sound after the silence message");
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
        QCOMPARE(port->output(), FluidSynthPort::Output::None);
        port->waitUntilSettled();
        port->close();
        qunsetenv("PULSE_SERVER");
        QCOMPARE(failures.load(), 0);
    }
};

MNEMORA_TEST_MAIN(tst_FluidSynthPort)
#include "tst_fluidsynthport.moc"
