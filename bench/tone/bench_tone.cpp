// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the tone output: how long switching sound on blocks the interface, how much the
// process grows, whether the first tone is heard, the buffering, the latency the sound server
// reports, and drop-outs, for each SoundFont by its path. Each run is a fresh process.
//
//   bench_tone              all SoundFonts, several runs each, against a private PulseAudio
//   bench_tone --run PATH   one run (the parent starts these)
#include "app/Application.h"
#include "app/MainForm.h"
#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "tone/AudioAnalysis.h"
#include "tone/FluidSynthPort.h"
#include "tone/SoundServerFixture.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

constexpr int Runs = 5;
constexpr const char* SoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// VmRSS or VmHWM of this process, in kB.
long memoryKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
    return -1;
}

// The latencies PulseAudio reports for the one stream playing, in microseconds.
std::pair<long, long> streamLatency() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(10000))
        return {-1, -1};
    const QString text = QString::fromLocal8Bit(pactl.readAllStandardOutput());
    const auto field = [&text](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) +
                                    QStringLiteral(R"(:\s*(\d+) usec)"));
        const QRegularExpressionMatch match = re.match(text);
        return match.hasMatch() ? match.captured(1).toLong() : -1L;
    };
    return {field("Buffer Latency"), field("Sink Latency")};
}

// Stretches of exact silence, at least 1 ms long, inside a sounding stretch.
int dropOuts(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    constexpr std::size_t Shortest = MonitorRecorder::Rate / 1000;
    int count = 0;
    std::size_t run = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        run = samples[i] == 0.0f ? run + 1 : 0;
        if (run == Shortest)
            ++count;
    }
    return count;
}

// One run: switch sound on as the menu does, play a held pad, report one line of figures.
int runOnce(int argc, char** argv, const std::string& soundFont) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    FluidSynthPort* port = nullptr;
    MainFormDevices devices = MainFormDevices::system();
    devices.midiPort = [&port, soundFont] {
        FluidSynthPort::Options options;
        options.soundFont = soundFont;
        auto device = std::make_unique<FluidSynthPort>(options);
        port = device.get();
        return device;
    };
    devices.registryKey = [] { return std::unique_ptr<RegistryKey>(); };
    tMainForm form(std::move(devices));
    MonitorRecorder recorder(QProcessEnvironment::systemEnvironment(),
                             QString::fromLatin1(PrivateSoundServer::SinkName) + ".monitor");
    recorder.preallocate(10);
    if (!recorder.recordFor(0.1)) {
        std::printf("ERROR the sink cannot be recorded\n");
        return 1;
    }
    const std::size_t quietUpTo = recorder.samples().size();
    const long rssBefore = memoryKb("VmRSS");
    const long hwmBefore = memoryKb("VmHWM");

    const Clock::time_point on = Clock::now();
    form.mSound->trigger();
    const double openMs = millisecondsSince(on);
    Clock::time_point press = Clock::now();
    form.PressPad(form.Btn1); // the first tone, sent while the synthesizer loads
    const double firstPressMs = millisecondsSince(press);
    port->waitUntilSettled();
    const double readyMs = millisecondsSince(on);
    if (!port->ready()) {
        std::printf("ERROR the synthesizer did not start\n");
        return 1;
    }
    const long rssReady = memoryKb("VmRSS");

    // Hold the pad for two seconds with the key repeat's re-sends, 30 a second.
    double slowestPressMs = 0;
    for (int repeat = 0; repeat < 60; ++repeat) {
        recorder.recordFor(1.0 / 30);
        press = Clock::now();
        form.PressPad(form.Btn1);
        slowestPressMs = std::max(slowestPressMs, millisecondsSince(press));
    }
    const auto [bufferLatency, sinkLatency] = streamLatency();
    const long rssPlaying = memoryKb("VmRSS");
    const long hwmPlaying = memoryKb("VmHWM");
    recorder.recordFor(0.1);
    form.ReleasePad(form.Btn1);
    recorder.recordFor(0.3);

    const std::vector<float>& heard = recorder.samples();
    std::size_t start = quietUpTo;
    while (start < heard.size() && std::abs(heard[start]) < 0.01f)
        ++start;
    const std::size_t end = heard.size() - static_cast<std::size_t>(0.3 * MonitorRecorder::Rate);
    const bool firstToneHeard = start < end;
    const double toneAfterOnMs =
        firstToneHeard ? (start - quietUpTo) * 1000.0 / MonitorRecorder::Rate : -1;

    std::printf("RESULT open_ms=%.2f first_press_ms=%.2f ready_ms=%.1f slowest_press_ms=%.2f "
                "rss_ready_kb=%ld rss_playing_kb=%ld hwm_kb=%ld first_tone_heard=%d "
                "tone_after_on_ms=%.0f buffer_ms=%.2f pa_buffer_latency_us=%ld "
                "pa_sink_latency_us=%ld dropouts_first_500ms=%d dropouts_after=%d\n",
                openMs, firstPressMs, readyMs, slowestPressMs, rssReady - rssBefore,
                rssPlaying - rssBefore, hwmPlaying - hwmBefore, firstToneHeard ? 1 : 0,
                toneAfterOnMs, port->bufferSeconds() * 1000, bufferLatency, sinkLatency,
                firstToneHeard ? dropOuts(heard, start, start + MonitorRecorder::Rate / 2) : -1,
                firstToneHeard ? dropOuts(heard, start + MonitorRecorder::Rate / 2,
                                          end - MonitorRecorder::Rate / 10)
                               : -1);
    form.close();
    return 0;
}

// One run of loading on the calling thread, for comparison: what switching sound on would block
// if it loaded the SoundFont itself.
int runBlocking(const std::string& soundFont) {
    const long rssBefore = memoryKb("VmRSS");
    FluidSynthPort::Options options;
    options.soundFont = soundFont;
    options.audio = false;
    FluidSynthPort port(options);
    const Clock::time_point start = Clock::now();
    const bool opened = port.open();
    const double openMs = millisecondsSince(start);
    port.send(0x000051C0);
    const double withInstrumentMs = millisecondsSince(start);
    std::printf("RESULT blocking_open_ms=%.1f blocking_with_instrument_ms=%.1f "
                "blocking_rss_kb=%ld opened=%d\n",
                openMs, withInstrumentMs, memoryKb("VmRSS") - rssBefore, opened ? 1 : 0);
    return 0;
}

// Runs this program once more with the arguments; the figures of its RESULT line.
std::map<QString, double> child(const QStringList& arguments, const PrivateSoundServer& pulse) {
    QProcess process;
    process.setProcessEnvironment(pulse.clientEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    std::map<QString, double> figures;
    if (!process.waitForFinished(120000))
        return figures;
    for (const QString& line :
         QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith(QStringLiteral("RESULT "))) {
            if (!line.isEmpty())
                std::printf("  %s\n", qPrintable(line));
            continue;
        }
        for (const QString& pair : line.mid(7).split(' ', Qt::SkipEmptyParts)) {
            const QStringList kv = pair.split('=');
            figures[kv.front()] = kv.back().toDouble();
        }
    }
    return figures;
}

void summarize(const std::vector<std::map<QString, double>>& runs) {
    if (runs.empty())
        return;
    for (const auto& [name, unused] : runs.front()) {
        std::vector<double> values;
        for (const auto& run : runs)
            if (auto it = run.find(name); it != run.end())
                values.push_back(it->second);
        std::sort(values.begin(), values.end());
        std::printf("  %-26s median %10.2f   min %10.2f   max %10.2f\n", qPrintable(name),
                    values[values.size() / 2], values.front(), values.back());
    }
}

int runAll(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PrivateSoundServer pulse;
    const QString whyNot = pulse.start();
    if (!whyNot.isEmpty()) {
        std::printf("skipped: %s\n", qPrintable(whyNot));
        return 0;
    }
    std::printf("Tone output, %d fresh processes per SoundFont, PulseAudio null sink\n", Runs);
    for (const char* soundFont : SoundFonts) {
        if (!QFile::exists(QString::fromLatin1(soundFont))) {
            std::printf("\n%s: skipped, the file is missing\n", soundFont);
            continue;
        }
        std::printf("\n%s (%.1f MB)\n", soundFont,
                    QFileInfo(QString::fromLatin1(soundFont)).size() / 1e6);
        std::vector<std::map<QString, double>> runs, blocking;
        for (int run = 0; run < Runs; ++run) {
            runs.push_back(child({QStringLiteral("--run"), QString::fromLatin1(soundFont)}, pulse));
            blocking.push_back(
                child({QStringLiteral("--blocking"), QString::fromLatin1(soundFont)}, pulse));
        }
        summarize(runs);
        std::printf("  loading on the interface thread instead:\n");
        summarize(blocking);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run")
        return runOnce(argc, argv, argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--blocking")
        return runBlocking(argv[2]);
    return runAll(argc, argv);
}
