// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the tone output against a private sound server: how long switching sound on
// blocks the interface, how much the process grows, whether the first tone is heard, the
// latency the server reports, note-on to sound at the sink's monitor, and drop-outs over many
// tones; then the process's processor use while sound is on and the game idle, and the tones
// after the stream has rested. Each run is a fresh process.
//
//   bench_tone [options]             runs of the game's tones, then the SoundFonts compared
//     --server pulseaudio|pipewire   the sound server (pulseaudio)
//     --runs N --tones N             fresh processes, tones in each (10 × 100)
//     --on-ms N --off-ms N           each tone's length and the pause after it (150, 50)
//     --load                         both cores kept busy by two spinning threads meanwhile
//     --no-rt                        the output thread does not ask for real-time priority
//     --target-ms X --minreq-ms X    the stream's buffering (the program's own when absent)
//     --prebuf-ms X --no-adjust      pre-buffering; the sink's own latency left alone
//     --record-ms N                  how often the monitor's recording is delivered (10)
//     --rest-ms X                    idle time before the stream rests; 0: it never does
//     --rests N                      tones after a rest, each run (3)
//     --list-gaps                    each drop-out's length and place in its tone, on stderr
//     --reference                    the same tones from a plain client (pacat) instead, with
//                                    the same buffering: the server's own drop-outs
//     --compare-soundfonts           also the opening with each SoundFont, and on the interface
//                                    thread
//   bench_tone --run ...             one run (the parent starts these)
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/Title.h"
#include "pads/PadPanel.h"
#include "settings/RegistryKey.h"
#include "support/RecordingAudioOutput.h"
#include "tone/AudioAnalysis.h"
#include "tone/FluidSynthPort.h"
#include "tone/PulseOutput.h"
#include "tone/SoundServerFixture.h"
#include "tone/ToneMessages.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <thread>

namespace {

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

// The processor time this process has used, in seconds.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The latencies the server reports for the one stream of a kind ("sink-inputs" or
// "source-outputs") whose properties contain `owner`, in microseconds: buffer and device.
std::pair<long, long> streamLatency(const char* kind, const QString& owner) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QString::fromLatin1(kind)});
    if (!pactl.waitForFinished(10000))
        return {-1, -1};
    const QString text = QString::fromLocal8Bit(pactl.readAllStandardOutput());
    for (const QString& block : text.split(QRegularExpression(QStringLiteral("\\n(?=\\S)")))) {
        if (!block.contains(owner))
            continue;
        const auto field = [&block](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) +
                                        QStringLiteral(":\\s*(\\d+) usec"));
            const QRegularExpressionMatch match = re.match(block);
            return match.hasMatch() ? match.captured(1).toLong() : -1L;
        };
        return {field("Buffer Latency"), field(kind[1] == 'i' ? "Sink Latency" : "Source Latency")};
    }
    return {-1, -1};
}

// Drop-outs of 1 ms or more in a sounding stretch. With `list`, each is described on stderr: its
// length and where in the tone it fell.
int dropOuts(const std::vector<float>& samples, std::size_t from, std::size_t to, bool list) {
    constexpr double Rate = MonitorRecorder::Rate;
    return AudioAnalysis::dropOuts(
        samples, from, to, MonitorRecorder::Rate / 1000, [&](std::size_t length, std::size_t at) {
            if (list)
                std::fprintf(stderr, "gap of %.1f ms at %.1f ms into a tone of %.1f ms\n",
                             length * 1000.0 / Rate, at * 1000.0 / Rate,
                             (to - from) * 1000.0 / Rate);
        });
}

// Where sound first begins at or after `from` (a sample above the threshold), or npos.
std::size_t soundFrom(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        if (std::abs(samples[i]) > 0.01f)
            return i;
    return std::string::npos;
}

// Records while a pad is held for `onMs`; returns how long after `press` the first sound after
// `from` reached this process, or -1. That includes the recording's own delivery, so it is an
// upper bound that compares tones with one another.
double holdAndTimeTheSound(MonitorRecorder& recorder, std::size_t from, Clock::time_point press,
                           int onMs) {
    const std::size_t held = recorder.samples().size() + MonitorRecorder::Rate / 1000 * onMs;
    double heardMs = -1;
    recorder.recordUntil([&](const std::vector<float>& s) {
        if (heardMs < 0 && soundFrom(s, from, s.size()) != std::string::npos)
            heardMs = millisecondsSince(press);
        return s.size() >= held;
    });
    return heardMs;
}

struct RunOptions {
    std::string soundFont;
    int tones = 100;
    int onMs = 150;
    int offMs = 50;
    bool realtime = true;
    int recordMs = 10;
    bool listGaps = false;
    int rests = 3;
    PulseOutput::Buffering buffering;
    int restAfterFrames = FluidSynthPort::Options{}.restAfterFrames;
};

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run: switch sound on as the menu does, sound the first tone while the synthesizer loads,
// then the tones of a game, each on for onMs and off for offMs; one line of figures.
int runOnce(int argc, char** argv, const RunOptions& run) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    FluidSynthPort* port = nullptr;
    double constructMs = 0;
    MainFormDevices devices = MainFormDevices::system();
    devices.midiPort = [&port, &run, &constructMs] {
        const Clock::time_point start = Clock::now();
        // Made here, as the system's port is, so that opening libfluidsynth is timed with it.
        struct Timed {
            double& ms;
            Clock::time_point start;
            ~Timed() { ms = millisecondsSince(start); }
        } timed{constructMs, start};
        FluidSynthPort::Options options;
        options.soundFont = run.soundFont;
        options.realtimePriority = run.realtime;
        options.outputs = {std::make_shared<PulseOutput>(ApplicationTitle, run.buffering)};
        options.restAfterFrames = run.restAfterFrames;
        auto device = std::make_unique<FluidSynthPort>(options);
        port = device.get();
        return device;
    };
    devices.registryKey = [] { return std::unique_ptr<RegistryKey>(); };
    devices.openToneAfterFirstFrame = false; // the window is never shown here
    tMainForm form(std::move(devices));
    MonitorRecorder recorder(QProcessEnvironment::systemEnvironment(),
                             QString::fromLatin1(PrivateSoundServer::SinkName) + ".monitor",
                             run.recordMs);
    const double seconds = 3 + run.tones * (run.onMs + run.offMs) / 1000.0;
    recorder.preallocate(seconds);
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
    AudioOutput* output = port->output();
    if (!form.mSound->isChecked() || !output) {
        std::printf("ERROR the stream did not open\n");
        return 1;
    }
    form.PressPad(form.Btn1); // the first tone, sent while the synthesizer loads
    port->waitUntilSettled();
    const double readyMs = millisecondsSince(on);
    if (!port->ready()) {
        std::printf("ERROR the synthesizer did not start\n");
        return 1;
    }
    recorder.recordFor(0.5);
    form.ReleasePad(form.Btn1);
    recorder.recordFor(0.2);
    const bool firstToneHeard =
        soundFrom(recorder.samples(), quietUpTo, recorder.samples().size()) != std::string::npos;
    const long rssReady = memoryKb("VmRSS");

    int gaps = 0;
    int unheard = 0;
    std::vector<double> toneLatencies;
    std::vector<double> heardLatencies;
    double slowestPressMs = 0;
    for (int tone = 0; tone < run.tones; ++tone) {
        PadPanel* pad = form.Pads[static_cast<std::size_t>(1 + tone % PadCount)];
        recorder.takeAvailable();
        const std::size_t noteOnAt = recorder.samples().size();
        const Clock::time_point press = Clock::now();
        form.PressPad(pad);
        slowestPressMs = std::max(slowestPressMs, millisecondsSince(press));
        if (const double heardMs = holdAndTimeTheSound(recorder, noteOnAt, press, run.onMs);
            heardMs >= 0)
            heardLatencies.push_back(heardMs);
        form.ReleasePad(pad);
        recorder.recordFor(run.offMs / 1000.0);
        // The tone is looked for until the next one would begin.
        const std::size_t limit = recorder.samples().size();
        const std::size_t start = soundFrom(recorder.samples(), noteOnAt, limit);
        if (start == std::string::npos) {
            ++unheard;
            continue;
        }
        toneLatencies.push_back((start - noteOnAt) * 1000.0 / MonitorRecorder::Rate);
        // A drop-out is silence inside the tone, with sound after it: the stretch counted ends
        // where the tone was last heard, so the silence message is never counted, however the
        // recording's delivery jitters.
        const std::vector<float>& heard = recorder.samples();
        std::size_t end = limit;
        while (end > start && std::abs(heard[end - 1]) <= 0.01f)
            --end;
        gaps += dropOuts(heard, start, end, run.listGaps);
    }
    // Asked only once the tones are over: a client asking the server for its streams' latencies
    // makes it break off our stream's playing, and a drop-out follows a moment later.
    const std::pair<long, long> latency =
        streamLatency("sink-inputs", QStringLiteral("Memória tesztje"));
    const std::pair<long, long> capture = streamLatency("source-outputs", QStringLiteral("parec"));
    const long rssPlaying = memoryKb("VmRSS");
    const long hwmPlaying = memoryKb("VmHWM");

    // Sound on and the game idle: the stream rests, or with resting off plays silence on.
    const bool rests = run.restAfterFrames > 0;
    const auto untilRest = [&] {
        const Clock::time_point start = Clock::now();
        if (!rests)
            return recorder.recordFor(2.5);
        while (!output->resting() && millisecondsSince(start) < 10000)
            recorder.recordFor(0.05);
        return output->resting();
    };
    bool rested = untilRest();
    const double cpuBefore = cpuSeconds();
    const Clock::time_point idleFrom = Clock::now();
    recorder.recordFor(3);
    const double idleCpuPercent =
        100 * (cpuSeconds() - cpuBefore) / (millisecondsSince(idleFrom) / 1000);

    // Tones after a rest: note-on to sound, a scrap of sound while resting, drop-outs.
    std::vector<double> restLatencies;
    std::vector<double> restHeardLatencies;
    int restGaps = 0;
    int restUnheard = 0;
    int restScraps = 0;
    int restsReached = rested ? 1 : 0;
    const int underflowsBefore = output->underflows();
    for (int tone = 0; tone < run.rests && rested; ++tone) {
        recorder.takeAvailable();
        const std::size_t restFrom = recorder.samples().size();
        recorder.recordFor(0.2);
        recorder.takeAvailable();
        const std::size_t noteOnAt = recorder.samples().size();
        restScraps += soundFrom(recorder.samples(), restFrom, noteOnAt) != std::string::npos;
        PadPanel* pad = form.Pads[static_cast<std::size_t>(1 + tone % PadCount)];
        const Clock::time_point press = Clock::now();
        form.PressPad(pad);
        if (const double heardMs = holdAndTimeTheSound(recorder, noteOnAt, press, run.onMs);
            heardMs >= 0)
            restHeardLatencies.push_back(heardMs);
        form.ReleasePad(pad);
        recorder.recordFor(run.offMs / 1000.0);
        const std::vector<float>& heard = recorder.samples();
        const std::size_t limit = heard.size();
        const std::size_t start = soundFrom(heard, noteOnAt, limit);
        if (start == std::string::npos) {
            ++restUnheard;
        } else {
            restLatencies.push_back((start - noteOnAt) * 1000.0 / MonitorRecorder::Rate);
            std::size_t end = limit;
            while (end > start && std::abs(heard[end - 1]) <= 0.01f)
                --end;
            restGaps += dropOuts(heard, start, end, run.listGaps);
        }
        rested = untilRest();
        restsReached += rested ? 1 : 0;
    }

    std::printf("RESULT open_ms=%.2f construct_ms=%.2f ready_ms=%.1f first_tone_heard=%d "
                "slowest_press_ms=%.2f "
                "rss_ready_kb=%ld rss_playing_kb=%ld hwm_kb=%ld buffer_ms=%.2f "
                "pa_buffer_latency_us=%ld pa_sink_latency_us=%ld capture_buffer_latency_us=%ld "
                "capture_source_latency_us=%ld tones=%d unheard=%d gaps=%d underflows=%d "
                "noteon_to_monitor_ms=%.1f noteon_to_heard_ms=%.1f idle_cpu_pct=%.2f rests=%d "
                "rest_tones=%zu rest_unheard=%d rest_scraps=%d rest_gaps=%d rest_underflows=%d "
                "rest_noteon_to_monitor_ms=%.1f rest_noteon_to_heard_ms=%.1f\n",
                openMs, constructMs, readyMs, firstToneHeard ? 1 : 0, slowestPressMs,
                rssReady - rssBefore, rssPlaying - rssBefore, hwmPlaying - hwmBefore,
                output->bufferFrames() * 1000.0 / port->sampleRate(), latency.first, latency.second,
                capture.first, capture.second, run.tones, unheard, gaps, underflowsBefore,
                median(toneLatencies), median(heardLatencies), idleCpuPercent, restsReached,
                restLatencies.size(), restUnheard, restScraps, restGaps,
                output->underflows() - underflowsBefore, median(restLatencies),
                median(restHeardLatencies));
    form.close();
    return 0;
}

// One run of loading on the calling thread, for comparison: what switching sound on would block
// if it loaded the SoundFont itself.
int runBlocking(const std::string& soundFont) {
    const long rssBefore = memoryKb("VmRSS");
    auto output = std::make_shared<RecordingAudioOutput>();
    FluidSynthPort::Options options;
    options.soundFont = soundFont;
    options.outputs = {output};
    FluidSynthPort port(options);
    const Clock::time_point start = Clock::now();
    const bool opened = port.open();
    port.waitUntilSettled();
    const double openMs = millisecondsSince(start);
    // The instrument's samples are read as the output renders the program change.
    port.send(Tone::InstrumentChange);
    output->play(RecordingAudioOutput::Block);
    const double withInstrumentMs = millisecondsSince(start);
    std::printf("RESULT blocking_open_ms=%.1f blocking_with_instrument_ms=%.1f "
                "blocking_rss_kb=%ld opened=%d\n",
                openMs, withInstrumentMs, memoryKb("VmRSS") - rssBefore, opened ? 1 : 0);
    return 0;
}

// One run of a plain client for comparison: pacat plays the same pattern of tones (sine waves
// at the pads' pitches, with silence between) with the same buffering, into the same recorder.
// The drop-outs it meets are the server's own, whatever the client does.
int runReference(int argc, char** argv, const RunOptions& run) {
    QCoreApplication app(argc, argv);
    constexpr int Rate = MonitorRecorder::Rate;
    std::vector<float> pattern; // interleaved stereo
    const auto silence = [&pattern](int ms) {
        pattern.insert(pattern.end(), static_cast<std::size_t>(2 * Rate / 1000 * ms), 0.0f);
    };
    silence(500);
    for (int tone = 0; tone < run.tones; ++tone) {
        const int key = Tone::PadNotes[static_cast<std::size_t>(1 + tone % PadCount)];
        const double frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        for (int i = 0; i < Rate / 1000 * run.onMs; ++i) {
            // Offset so that no sample of a tone is exactly zero, which would count as a gap.
            const auto value = static_cast<float>(
                0.3 * std::sin(2 * std::numbers::pi * frequency * i / Rate) + 0.001);
            pattern.push_back(value);
            pattern.push_back(value);
        }
        silence(run.offMs);
    }
    silence(300);

    MonitorRecorder recorder(QProcessEnvironment::systemEnvironment(),
                             QString::fromLatin1(PrivateSoundServer::SinkName) + ".monitor",
                             run.recordMs);
    recorder.preallocate(pattern.size() / 2.0 / Rate + 2);
    if (!recorder.recordFor(0.1)) {
        std::printf("ERROR the sink cannot be recorded\n");
        return 1;
    }
    const auto ms = [](int frames) {
        return QString::number(static_cast<int>(std::lround(frames * 1000.0 / Rate)));
    };
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                 QStringLiteral("--channels=2"), QStringLiteral("--rate=%1").arg(Rate),
                 QStringLiteral("--latency-msec=") + ms(run.buffering.targetFrames),
                 QStringLiteral("--process-time-msec=") + ms(run.buffering.minRequestFrames)});
    if (!pacat.waitForStarted(10000)) {
        std::printf("ERROR pacat did not start\n");
        return 1;
    }
    pacat.write(reinterpret_cast<const char*>(pattern.data()),
                static_cast<qint64>(pattern.size() * sizeof(float)));
    pacat.closeWriteChannel();
    while (pacat.state() != QProcess::NotRunning) {
        if (pacat.bytesToWrite() > 0)
            pacat.waitForBytesWritten(5);
        else
            pacat.waitForFinished(5);
        recorder.takeAvailable();
    }
    recorder.recordFor(0.3);

    // Each tone is a sounding stretch that 30 ms of quiet ends.
    const std::vector<float>& heard = recorder.samples();
    int tones = 0;
    int gaps = 0;
    std::size_t at = 0;
    while ((at = soundFrom(heard, at, heard.size())) != std::string::npos) {
        std::size_t last = at;
        std::size_t i = at;
        for (; i < heard.size() && i - last < Rate * 30 / 1000; ++i)
            if (std::abs(heard[i]) > 0.01f)
                last = i;
        ++tones;
        gaps += dropOuts(heard, at, last + 1, run.listGaps);
        at = i;
    }
    std::printf("RESULT tones=%d gaps=%d\n", tones, gaps);
    return 0;
}

// Runs this program once more with the arguments; the figures of its RESULT line.
std::map<QString, double> child(const QStringList& arguments, const PrivateSoundServer& server) {
    QProcess process;
    process.setProcessEnvironment(server.clientEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    std::map<QString, double> figures;
    if (!process.waitForFinished(600000))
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
        double sum = 0;
        for (const auto& run : runs)
            if (auto it = run.find(name); it != run.end()) {
                values.push_back(it->second);
                sum += it->second;
            }
        std::sort(values.begin(), values.end());
        std::printf("  %-28s median %10.2f   min %10.2f   max %10.2f   sum %10.0f\n",
                    qPrintable(name), values[values.size() / 2], values.front(), values.back(),
                    sum);
    }
}

// Two threads that keep both cores busy while they live.
class CoreLoad {
public:
    explicit CoreLoad(bool active) {
        if (!active)
            return;
        for (int i = 0; i < 2; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_)
                    spin = spin + 1;
            });
    }
    ~CoreLoad() {
        stop_ = true;
        for (std::thread& thread : threads_)
            thread.join();
    }
    CoreLoad(const CoreLoad&) = delete;
    CoreLoad& operator=(const CoreLoad&) = delete;

private:
    std::atomic<bool> stop_ = false;
    std::vector<std::thread> threads_;
};

QString argumentAfter(const QStringList& arguments, const QString& name, const QString& fallback) {
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

int runAll(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool pipeWire = argumentAfter(arguments, QStringLiteral("--server"), QString()) ==
                          QStringLiteral("pipewire");
    PrivateSoundServer server(pipeWire ? PrivateSoundServer::Kind::PipeWire
                                       : PrivateSoundServer::Kind::PulseAudio);
    const QString whyNot = server.start();
    if (!whyNot.isEmpty()) {
        std::printf("skipped: %s\n", qPrintable(whyNot));
        return 0;
    }
    const int runs =
        argumentAfter(arguments, QStringLiteral("--runs"), QStringLiteral("10")).toInt();
    const bool load = arguments.contains(QStringLiteral("--load"));
    const bool reference = arguments.contains(QStringLiteral("--reference"));

    // The options each run is given: everything after the program's name but the parent's own.
    QStringList forwarded;
    for (const char* name : {"--tones", "--on-ms", "--off-ms", "--target-ms", "--minreq-ms",
                             "--prebuf-ms", "--record-ms", "--rest-ms", "--rests"}) {
        const QString option = QString::fromLatin1(name);
        const QString value = argumentAfter(arguments, option, QString());
        if (!value.isEmpty())
            forwarded << option << value;
    }
    for (const char* flag : {"--no-rt", "--no-adjust", "--list-gaps"})
        if (arguments.contains(QString::fromLatin1(flag)))
            forwarded << QString::fromLatin1(flag);

    std::printf("%s, %d fresh processes, %s null sink, %s, options: %s\n",
                reference ? "Reference client (pacat)" : "Tone output", runs,
                qPrintable(server.name()), load ? "both cores busy" : "no load of our own",
                qPrintable(forwarded.join(' ')));
    std::vector<std::map<QString, double>> results;
    {
        CoreLoad busy(load);
        for (int run = 0; run < runs; ++run)
            results.push_back(child(
                QStringList{reference ? QStringLiteral("--reference-run") : QStringLiteral("--run"),
                            QString::fromLatin1(SoundFonts[0])} +
                    forwarded,
                server));
    }
    summarize(results);

    if (!arguments.contains(QStringLiteral("--compare-soundfonts")))
        return 0;
    for (const char* soundFont : SoundFonts) {
        if (!QFile::exists(QString::fromLatin1(soundFont))) {
            std::printf("\n%s: skipped, the file is missing\n", soundFont);
            continue;
        }
        std::printf("\n%s (%.1f MB)\n", soundFont,
                    QFileInfo(QString::fromLatin1(soundFont)).size() / 1e6);
        std::vector<std::map<QString, double>> opened, blocking;
        for (int run = 0; run < 5; ++run) {
            opened.push_back(child({QStringLiteral("--run"), QString::fromLatin1(soundFont),
                                    QStringLiteral("--tones"), QStringLiteral("10")},
                                   server));
            blocking.push_back(
                child({QStringLiteral("--blocking"), QString::fromLatin1(soundFont)}, server));
        }
        summarize(opened);
        std::printf("  loading on the interface thread instead:\n");
        summarize(blocking);
    }
    return 0;
}

// The options of one run, after "--run PATH".
RunOptions runOptions(int argc, char** argv) {
    RunOptions run;
    run.soundFont = argv[2];
    const auto frames = [](const char* ms) {
        return static_cast<int>(std::atof(ms) * 44100 / 1000);
    };
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "0";
        if (option == "--tones")
            run.tones = std::atoi(value);
        else if (option == "--on-ms")
            run.onMs = std::atoi(value);
        else if (option == "--off-ms")
            run.offMs = std::atoi(value);
        else if (option == "--target-ms")
            run.buffering.targetFrames = frames(value);
        else if (option == "--minreq-ms")
            run.buffering.minRequestFrames = frames(value);
        else if (option == "--prebuf-ms")
            run.buffering.prebufferFrames = frames(value);
        else if (option == "--record-ms")
            run.recordMs = std::atoi(value);
        else if (option == "--rest-ms")
            run.restAfterFrames = frames(value);
        else if (option == "--rests")
            run.rests = std::atoi(value);
        else if (option == "--no-rt")
            run.realtime = false;
        else if (option == "--no-adjust")
            run.buffering.adjustLatency = false;
        else if (option == "--list-gaps")
            run.listGaps = true;
        else
            continue;
        if (option != "--no-rt" && option != "--no-adjust" && option != "--list-gaps")
            ++i;
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--run")
        return runOnce(argc, argv, runOptions(argc, argv));
    if (argc >= 3 && std::string(argv[1]) == "--reference-run")
        return runReference(argc, argv, runOptions(argc, argv));
    if (argc == 3 && std::string(argv[1]) == "--blocking")
        return runBlocking(argv[2]);
    return runAll(argc, argv);
}
