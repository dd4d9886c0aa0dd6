// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// End to end through a real sound server (PulseAudio, or PipeWire when built for it): the game's
// tone reaches a null sink and the silence message stops it, the mixer can name the stream, an
// idle stream rests and wakes for the next tone, and a server lost during a game switches sound
// off.
#include "app/Title.h"
#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "support/TestSupport.h"
#include "tone/AlsaOutput.h"
#include "tone/AudioAnalysis.h"
#include "tone/ConsoleCapture.h"
#include "tone/FluidSynthGame.h"
#include "tone/FluidSynthPort.h"
#include "tone/MidiPort.h"
#include "tone/SoundServerFixture.h"
#include "tone/ToneMessages.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QRegularExpression>

namespace {

constexpr double Audible = 0.01;                           // RMS of a window that counts as sound
constexpr std::size_t Window = MonitorRecorder::Rate / 50; // 20 ms

bool lastWindowSounds(const std::vector<float>& samples) {
    if (samples.size() < Window)
        return false;
    return AudioAnalysis::rms(std::span(samples).last(Window)) > Audible;
}

// Sound somewhere after `from`; returns where it begins, or npos.
std::size_t soundStart(const std::vector<float>& samples, std::size_t from) {
    for (std::size_t i = from; i + Window <= samples.size(); i += Window / 4)
        if (AudioAnalysis::rms(std::span(samples).subspan(i, Window)) > Audible)
            return i;
    return std::string::npos;
}

bool endsInSilence(const std::vector<float>& samples, std::size_t length) {
    return samples.size() >= length && AudioAnalysis::allZero(std::span(samples).last(length));
}

// Stretches of exact silence at least 1 ms long between `from` and `to`, as "length at time"
// in milliseconds after `from`: drop-outs, heard as clicks, when they fall inside a tone.
QStringList dropOuts(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    constexpr double Ms = 1000.0 / MonitorRecorder::Rate;
    QStringList found;
    AudioAnalysis::dropOuts(samples, from, to, MonitorRecorder::Rate / 1000,
                            [&](std::size_t length, std::size_t at) {
                                found << QStringLiteral("%1 ms at %2 ms")
                                             .arg(static_cast<double>(length) * Ms, 0, 'f', 1)
                                             .arg(static_cast<double>(at) * Ms, 0, 'f', 1);
                            });
    return found;
}

// Whether the server lists the game's stream as corked.
bool streamCorked(const PrivateSoundServer& server) {
    return server.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")})
        .contains(QStringLiteral("Corked: yes"));
}

// Switches sound on, with each pad's own pitch when asked, and waits until the synthesizer plays.
bool playsOnceSoundIsOn(FluidSynthGame& game, bool ownPitches) {
    tMainForm& form = *game.form;
    form.mSound->trigger();
    if (ownPitches)
        form.mSoundDif->trigger();
    if (!form.mSound->isChecked() || !game.port)
        return false;
    game.port->waitUntilSettled();
    return game.port->ready();
}

// Records until the server lists the game's stream as corked, for 20 s at the most.
bool recordUntilCorked(MonitorRecorder& recorder, const PrivateSoundServer& server) {
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && recorder.recordFor(0.1))
        if (streamCorked(server))
            return true;
    return false;
}

#ifdef MNEMORA_TEST_PIPEWIRE
constexpr PrivateSoundServer::Kind ServerKind = PrivateSoundServer::Kind::PipeWire;
#else
constexpr PrivateSoundServer::Kind ServerKind = PrivateSoundServer::Kind::PulseAudio;
#endif

// Runs the event loop until done() or the deadline; no fixed waiting.
template <typename Done> bool processEventsUntil(Done done, int milliseconds = 20000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The value of a property in one block of `pactl list sink-inputs`, or empty.
QString streamProperty(const QString& block, const QString& name) {
    const QRegularExpression re(QRegularExpression::escape(name) +
                                QStringLiteral(" = \"([^\"]*)\""));
    return re.match(block).captured(1);
}

// A quarter of a second of what was heard, from `from` on, is the MIDI key's pitch within 2 %.
void expectPitch(const std::vector<float>& heard, std::size_t from, int key) {
    const double pitch = AudioAnalysis::fundamental(
        std::span(heard).subspan(from, MonitorRecorder::Rate / 4), MonitorRecorder::Rate);
    const double expected = AudioAnalysis::keyFrequency(key);
    QVERIFY2(std::abs(pitch / expected - 1) < 0.02,
             qPrintable(QStringLiteral("heard %1 Hz, expected %2 Hz").arg(pitch).arg(expected)));
}

} // namespace

class ToneEndToEndTest : public QObject {
    Q_OBJECT

    PrivateSoundServer pulse_{ServerKind};

private slots:
    void initTestCase() {
        const QString whyNot = pulse_.start();
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        qputenv("PULSE_SERVER", pulse_.serverAddress());
    }

    void cleanupTestCase() {
        qunsetenv("PULSE_SERVER");
        pulse_.stop();
    }

    // Would catch a first tone lost while the synthesizer loads, a tone that never reaches the
    // sound server (wrong driver, a jack server of its own), a wrong pitch, and a silence
    // message that does not stop the tone.
    void firstToneIsHeardAndSilenceStopsIt() {
        MonitorRecorder recorder(pulse_);
        QVERIFY2(recorder.recordFor(0.05), "the sink's monitor cannot be recorded");
        MainFormDevices devices = TestSupport::silentDevices();
        devices.midiPort = [] { return makeSystemMidiPort(ApplicationTitle); };
        auto form = TestSupport::makeForm(std::move(devices));
        const std::size_t before = recorder.samples().size();

        form->mSound->trigger();
        form->mSoundDif->trigger();
        form->PressPad(form->Btn1); // at once: the synthesizer is still loading
        QVERIFY(form->mSound->isChecked());

        QVERIFY2(recorder.recordUntil([before](const std::vector<float>& s) {
            return soundStart(s, before) != std::string::npos;
        }),
                 "the first tone is not heard");
        const std::size_t start = soundStart(recorder.samples(), before);
        // A held pad sounds on until it is silenced.
        QVERIFY(recorder.recordUntil([start](const std::vector<float>& s) {
            return s.size() >= start + MonitorRecorder::Rate;
        }));
        QVERIFY2(lastWindowSounds(recorder.samples()), "the tone died away by itself");
        const std::vector<float>& heard = recorder.samples();
        expectPitch(heard, start + MonitorRecorder::Rate / 4, 48);
        if (QTest::currentTestFailed())
            return;

        form->ReleasePad(form->Btn1);

        QVERIFY2(recorder.recordUntil([](const std::vector<float>& s) {
            return endsInSilence(s, MonitorRecorder::Rate / 2);
        }),
                 "the tone goes on after the silence message");
        QVERIFY(form->mSound->isChecked());
    }

    // Would catch a stream the volume mixer lists under the synthesizer's name or none, so that
    // a user cannot find the game there, or one left without the game's role and icon.
    void streamIsNamedForTheVolumeMixer() {
        MainFormDevices devices = TestSupport::silentDevices();
        devices.midiPort = [] { return makeSystemMidiPort(ApplicationTitle); };
        auto form = TestSupport::makeForm(std::move(devices));
        form->mSound->trigger();
        QVERIFY(form->mSound->isChecked());

        // PipeWire may still be linking the stream when the opening returns.
        QStringList streams;
        QDeadlineTimer deadline(10000);
        while (streams.isEmpty() && !deadline.hasExpired())
            streams = pulse_.pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")})
                          .split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts);
        QCOMPARE(streams.size(), 1);
        const QString& stream = streams.front();
        QCOMPARE(streamProperty(stream, QStringLiteral("media.name")),
                 QStringLiteral("Memória tesztje"));
        QCOMPARE(streamProperty(stream, QStringLiteral("application.name")),
                 QStringLiteral("Memória tesztje"));
        QCOMPARE(streamProperty(stream, QStringLiteral("application.icon_name")),
                 QStringLiteral(MNEMORA_APP_ID));
        QCOMPARE(streamProperty(stream, QStringLiteral("media.role")), QStringLiteral("game"));

        form->mSound->trigger();
        QVERIFY(pulse_
                    .pactl({QStringLiteral("list"), QStringLiteral("short"),
                            QStringLiteral("sink-inputs")})
                    .trimmed()
                    .isEmpty());
    }

    // Would catch a server that goes away unnoticed: the menu still claiming sound, "Sound"
    // saved as on although nothing can be heard, or the loss reported on the console.
    void serverLostDuringAGameUnchecksSoundAndSavesItOff() {
        PrivateSoundServer server(ServerKind);
        const QString whyNot = server.start();
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        const ScopedEnvironment serverAddress("PULSE_SERVER", server.serverAddress());
        QTemporaryDir config;
        const ScopedEnvironment configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

        MainFormDevices devices = TestSupport::silentDevices();
        devices.midiPort = [] { return makeSystemMidiPort(ApplicationTitle); };
        devices.registryKey = [] { return makeSystemRegistryKey(); };
        auto form = TestSupport::makeForm(std::move(devices));
        form->mSound->trigger();
        const bool checkedOnServer = form->mSound->isChecked();
        form->StartClick();
        const int ticks = TestSupport::tickUntilAnswer(*form);

        ConsoleCapture console;
        server.kill();
        const bool unchecked = processEventsUntil([&] { return !form->mSound->isChecked(); });
        form->PressPad(form->Btn1); // no device: nothing is sent anywhere
        form->close();
        const std::string printed = console.finish();

        auto key = makeSystemRegistryKey();
        const bool stored = key->openKeyReadOnly("\\Software\\Mnemora");
        const bool soundOn = stored && key->readBool("Sound");
        key->closeKey();

        QVERIFY(checkedOnServer);
        QVERIFY(ticks > 0);
        QVERIFY2(unchecked, "sound stays checked after the server went away");
        QVERIFY(!form->mSoundDif->isEnabled());
        QVERIFY(stored);
        QVERIFY(!soundOn);
        QVERIFY(TestSupport::errors().isEmpty());
        QCOMPARE(QString::fromStdString(printed), QString());
    }

    // Would catch an idle stream fed silence for ever (this process and the server kept busy,
    // the sink never suspended), a tone lost or held back behind a corked stream, a click as the
    // stream plays again (a scrap left from before the rest, a drop-out while the server fills
    // its buffer anew), and a stream that has rested longer than the stall limit taken for a
    // stalled server.
    void idleStreamRestsAndTheNextToneSoundsCleanly() {
        MonitorRecorder recorder(pulse_);
        QVERIFY2(recorder.recordFor(0.05), "the sink's monitor cannot be recorded");
        FluidSynthGame game;
        tMainForm* form = game.form.get();
        QVERIFY(playsOnceSoundIsOn(game, true));
        // A tone first, so that the rest has to follow the end of one.
        form->PressPad(form->Btn1);
        QVERIFY(recorder.recordFor(0.3));
        form->ReleasePad(form->Btn1);

        QVERIFY2(recordUntilCorked(recorder, pulse_), "the idle stream is never corked");
        // Longer than the output may go without a request from the server while it plays.
        const std::size_t restFrom = recorder.samples().size();
        QVERIFY(recorder.recordFor(2.5));

        recorder.takeAvailable();
        const std::size_t pressAt = recorder.samples().size();
        form->PressPad(form->Btn2);
        QVERIFY(recorder.recordFor(0.5));
        recorder.takeAvailable();
        const std::size_t releaseAt = recorder.samples().size();
        form->ReleasePad(form->Btn2);
        QVERIFY2(recorder.recordUntil([](const std::vector<float>& s) {
            return endsInSilence(s, MonitorRecorder::Rate / 2);
        }),
                 "the tone after the rest goes on after the silence message");

        // A device given up is closed from the event loop.
        QCoreApplication::processEvents();
        const std::vector<float>& heard = recorder.samples();
        QVERIFY2(form->mSound->isChecked(), "the rested stream was taken for a stalled server");
        QVERIFY2(AudioAnalysis::allZero(std::span(heard).subspan(restFrom, pressAt - restFrom)),
                 "sound while the stream rests");
        const auto first = std::find_if(heard.begin() + static_cast<std::ptrdiff_t>(pressAt),
                                        heard.end(), [](float s) { return s != 0.0f; });
        const auto start = static_cast<std::size_t>(first - heard.begin());
        QVERIFY2(start < releaseAt, "the tone after the rest is not heard while the pad is held");
        // Looked for where the stream starts again: later in any tone, a busy machine can keep
        // the server from its sound for a moment.
        const QStringList gaps = dropOuts(heard, start, start + MonitorRecorder::Rate * 3 / 100);
        QVERIFY2(gaps.isEmpty(),
                 qPrintable(QStringLiteral("drop-outs as the tone starts: ") + gaps.join(", ")));
        expectPitch(heard, start + MonitorRecorder::Rate / 10, 52);
    }

    // Would catch a stream that rests under a tone still sounding (the held pad falls silent
    // after two seconds), or one that never rests once the pad is released.
    void heldPadKeepsSoundingAndTheStreamRestsOnlyAfterRelease() {
        MonitorRecorder recorder(pulse_);
        QVERIFY2(recorder.recordFor(0.05), "the sink's monitor cannot be recorded");
        FluidSynthGame game;
        tMainForm* form = game.form.get();
        QVERIFY(playsOnceSoundIsOn(game, false));

        form->PressPad(form->Btn3);
        const std::size_t pressAt = recorder.samples().size();
        // A second longer than the output's idle time before it rests.
        QVERIFY(recorder.recordUntil([pressAt](const std::vector<float>& s) {
            return s.size() >= pressAt + 3 * MonitorRecorder::Rate;
        }));
        const bool restedWhileHeld = game.port->output()->resting() || streamCorked(pulse_);
        const bool soundsAfterThreeSeconds = lastWindowSounds(recorder.samples());
        form->ReleasePad(form->Btn3);
        const bool corked = recordUntilCorked(recorder, pulse_);

        QVERIFY2(!restedWhileHeld, "the stream rested while the pad was held");
        QVERIFY2(soundsAfterThreeSeconds, "the held pad's tone stopped");
        QVERIFY2(corked, "the stream never rests after the release");
    }

    // Would catch the first tone of a game lost after F2 was held while the stream rested: each
    // repeat releases the four pads, and silence messages that pile up where the resting output
    // does not take them leave no room for the tone, or block the game while they wait.
    void firstStepIsHeardAfterF2WasHeldWhileTheStreamRested() {
        MonitorRecorder recorder(pulse_);
        QVERIFY2(recorder.recordFor(0.05), "the sink's monitor cannot be recorded");
        FluidSynthGame game;
        tMainForm* form = game.form.get();
        QVERIFY(playsOnceSoundIsOn(game, true));
        form->Tmr->stop(); // the test gives the ticks
        form->show();
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY2(recordUntilCorked(recorder, pulse_), "the idle stream is never corked");

        // Five seconds of a held key, repeated 30 times a second.
        int restarts = 0;
        connect(form->mGameNew, &QAction::triggered, this, [&restarts] { ++restarts; });
        for (int repeat = 0; repeat < 150; ++repeat)
            QTest::keyPress(form, Qt::Key_F2);
        QTest::keyRelease(form, Qt::Key_F2);
        QCOMPARE(restarts, 150);
        const bool restedThroughout = game.port->output()->resting();
        recorder.takeAvailable();
        const std::size_t before = recorder.samples().size();
        while (form->Phase == gpShowDark)
            form->TmrTimer();
        QCOMPARE(form->Phase, gpShowLit);
        const PadIndex first = form->SequenceAt(1);

        QVERIFY2(recorder.recordUntil([before](const std::vector<float>& s) {
            return soundStart(s, before) != std::string::npos;
        }),
                 "the first step is not heard");
        const std::size_t start = soundStart(recorder.samples(), before);
        QVERIFY(recorder.recordUntil([start](const std::vector<float>& s) {
            return s.size() >= start + MonitorRecorder::Rate / 2;
        }));
        QVERIFY(restedThroughout);
        QCOMPARE(game.port->lostMessages(), 0);
        expectPitch(recorder.samples(), start + MonitorRecorder::Rate / 10,
                    Tone::PadNotes[static_cast<std::size_t>(first)]);
    }

    // The ALSA output, reached through ALSA's PulseAudio device so that the sink can hear it.
    // Would catch an ALSA output that plays nothing or at the wrong rate, one that never rests,
    // or one that does not wake for the next tone.
    void alsaOutputPlaysRestsAndWakes() {
        AudioOutput::Stream silence;
        silence.render = [](float* out, int frames) {
            std::fill(out, out + std::ptrdiff_t{frames} * 2, 0.0f);
            return true;
        };
        if (AlsaOutput probe("pulse"); !probe.open(silence, {}))
            QSKIP("ALSA's PulseAudio device does not open (libasound2-plugins is missing)");
        MonitorRecorder recorder(pulse_);
        QVERIFY2(recorder.recordFor(0.05), "the sink's monitor cannot be recorded");
        auto alsa = std::make_shared<AlsaOutput>("pulse");
        FluidSynthPort::Options options;
        options.outputs = {alsa};
        FluidSynthGame game(options);
        tMainForm* form = game.form.get();
        QVERIFY(playsOnceSoundIsOn(game, true));
        QCOMPARE(game.port->output(), alsa.get());

        for (PadPanel* pad : {form->Btn4, form->Btn2}) {
            recorder.takeAvailable();
            const std::size_t before = recorder.samples().size();
            form->PressPad(pad);
            QVERIFY2(recorder.recordUntil([before](const std::vector<float>& s) {
                return soundStart(s, before) != std::string::npos;
            }),
                     "the tone is not heard");
            const std::size_t start = soundStart(recorder.samples(), before);
            QVERIFY(recorder.recordUntil([start](const std::vector<float>& s) {
                return s.size() >= start + MonitorRecorder::Rate / 2;
            }));
            expectPitch(recorder.samples(), start + MonitorRecorder::Rate / 10,
                        Tone::PadNotes[static_cast<std::size_t>(pad->Tag())]);
            if (QTest::currentTestFailed())
                return;
            form->ReleasePad(pad);
            QDeadlineTimer deadline(20000);
            while (!alsa->resting() && !deadline.hasExpired() && recorder.recordFor(0.1)) {
            }
            QVERIFY2(alsa->resting(), "the idle ALSA output never rests");
        }
        QVERIFY(form->mSound->isChecked());
    }

    void stalledServerClosesTheDeviceAtTheNextTone_data() {
        QTest::addColumn<bool>("resting");
        QTest::newRow("stream playing") << false;
        QTest::newRow("stream resting") << true;
    }

    // Would catch a stream that stays open while nothing is rendered into it (a server that has
    // stopped asking for sound, also one that stops while the stream rests and so cannot start
    // it again): the game would go on silently with sound checked.
    void stalledServerClosesTheDeviceAtTheNextTone() {
        QFETCH(bool, resting);
        PrivateSoundServer server(ServerKind);
        const QString whyNot = server.start();
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        const ScopedEnvironment serverAddress("PULSE_SERVER", server.serverAddress());
        FluidSynthGame game;
        tMainForm* form = game.form.get();
        form->mSound->trigger();
        const bool opened = form->mSound->isChecked();
        FluidSynthPort* port = game.port;
        if (port)
            port->waitUntilSettled();
        const bool ready = port && port->ready();
        bool corked = false;
        QDeadlineTimer deadline(20000);
        while (resting && !corked && !deadline.hasExpired())
            corked = streamCorked(server);

        server.pause();
        const bool closed = processEventsUntil([&] {
            form->PressPad(form->Btn1);
            form->ReleasePad(form->Btn1);
            return !form->mSound->isChecked();
        });
        server.resume();

        QVERIFY(opened);
        QVERIFY(ready);
        QCOMPARE(corked, resting);
        QVERIFY2(closed, "sound stays checked while the server renders nothing");
        QVERIFY(!form->mSoundDif->isEnabled());
    }
};

MNEMORA_TEST_MAIN(ToneEndToEndTest)
#include "tst_toneendtoend.moc"
