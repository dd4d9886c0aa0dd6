// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// End to end through a real sound server: the game's tone reaches a PulseAudio null sink, and
// the silence message stops it.
#include "support/TestSupport.h"
#include "tone/AudioAnalysis.h"
#include "tone/PulseAudioFixture.h"

#include "pads/PadPanel.h"
#include "tone/MidiPort.h"

#include <QAction>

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

} // namespace

class tst_ToneEndToEnd : public QObject {
    Q_OBJECT

    PrivatePulseAudio pulse_;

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
        devices.midiPort = [] { return makeSystemMidiPort(); };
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
        const double pitch = AudioAnalysis::fundamental(
            std::span(heard).subspan(start + MonitorRecorder::Rate / 4, MonitorRecorder::Rate / 4),
            MonitorRecorder::Rate);
        const double expected = AudioAnalysis::keyFrequency(48);
        QVERIFY2(
            std::abs(pitch / expected - 1) < 0.02,
            qPrintable(QStringLiteral("heard %1 Hz, expected %2 Hz").arg(pitch).arg(expected)));

        form->ReleasePad(form->Btn1);

        QVERIFY2(recorder.recordUntil([](const std::vector<float>& s) {
            return endsInSilence(s, MonitorRecorder::Rate / 2);
        }),
                 "the tone goes on after the silence message");
        QVERIFY(form->mSound->isChecked());
    }
};

MNEMORA_TEST_MAIN(tst_ToneEndToEnd)
#include "tst_toneendtoend.moc"
