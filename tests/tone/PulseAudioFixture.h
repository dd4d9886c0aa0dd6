// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A private PulseAudio server with a null sink, and a recorder of what that sink plays, for the
// end-to-end tone test and the tone benchmarks. Every wait is bounded; nothing sleeps blindly.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <vector>

class PrivatePulseAudio {
public:
    static constexpr const char* SinkName = "mnemora_null";

    PrivatePulseAudio() = default;
    ~PrivatePulseAudio() { stop(); }
    PrivatePulseAudio(const PrivatePulseAudio&) = delete;
    PrivatePulseAudio& operator=(const PrivatePulseAudio&) = delete;

    // Starts the server and waits until it answers. Returns why it could not, or empty.
    QString start(int timeoutMs = 20000) {
        for (const char* tool : {"pulseaudio", "pactl", "parec"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder for the sound server");
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // As root the server needs all of these to run as a plain per-user one.
        server_.start(QStringLiteral("pulseaudio"),
                      {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("-n"),
                       QStringLiteral("--load=module-null-sink sink_name=%1")
                           .arg(QString::fromLatin1(SinkName)),
                       QStringLiteral("--load=module-native-protocol-unix")});
        if (!server_.waitForStarted(timeoutMs))
            return QStringLiteral("pulseaudio did not start");

        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (server_.state() != QProcess::Running)
                return QStringLiteral("pulseaudio stopped: ") +
                       QString::fromLocal8Bit(server_.readAll()).trimmed().split('\n').last();
            QProcess info;
            info.setProcessEnvironment(clientEnvironment());
            info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (info.waitForFinished(static_cast<int>(deadline.remainingTime())) &&
                info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
                return {};
            server_.waitForFinished(50); // returns at once if the server ends meanwhile
        }
        return QStringLiteral("pulseaudio did not answer in time");
    }

    void stop() {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    QString runtimeDir() const { return dir_.path() + QStringLiteral("/run"); }
    QByteArray serverAddress() const {
        return "unix:" + QFile::encodeName(runtimeDir()) + "/pulse/native";
    }
    QString monitorSource() const { return QString::fromLatin1(SinkName) + ".monitor"; }

    // The environment for pactl and parec.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(serverAddress()));
        return env;
    }

    // Runs pactl with the arguments; its output, or empty on failure.
    QString pactl(const QStringList& arguments, int timeoutMs = 10000) const {
        QProcess process;
        process.setProcessEnvironment(clientEnvironment());
        process.start(QStringLiteral("pactl"), arguments);
        if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

private:
    QTemporaryDir dir_;
    QProcess server_;
};

// Records the null sink's monitor as mono 32-bit float samples.
class MonitorRecorder {
public:
    static constexpr int Rate = 44100;

    explicit MonitorRecorder(const PrivatePulseAudio& pulse)
        : MonitorRecorder(pulse.clientEnvironment(), pulse.monitorSource()) {}
    MonitorRecorder(const QProcessEnvironment& env, const QString& source) {
        parec_.setProcessEnvironment(env);
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=") + source, QStringLiteral("--raw"),
                      QStringLiteral("--format=float32le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(Rate), QStringLiteral("--latency-msec=10")});
    }
    ~MonitorRecorder() {
        parec_.kill();
        parec_.waitForFinished(5000);
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    const std::vector<float>& samples() const { return samples_; }
    // Takes the memory for this much sound now, so that recording does not grow the process.
    void preallocate(double seconds) {
        samples_.assign(static_cast<std::size_t>(seconds * Rate), 1.0f);
        samples_.clear();
    }

    // Records until done(samples) or the deadline; true when done.
    bool recordUntil(const std::function<bool(const std::vector<float>&)>& done,
                     int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!done(samples_)) {
            if (deadline.hasExpired() || parec_.state() == QProcess::NotRunning)
                return false;
            if (parec_.waitForReadyRead(static_cast<int>(
                    std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime())))))
                take();
        }
        return true;
    }

    // Records for this much more sound.
    bool recordFor(double seconds, int timeoutMs = 20000) {
        const std::size_t target = samples_.size() + static_cast<std::size_t>(seconds * Rate);
        return recordUntil([target](const std::vector<float>& s) { return s.size() >= target; },
                           timeoutMs);
    }

private:
    void take() {
        pending_.append(parec_.readAllStandardOutput());
        const qsizetype whole = pending_.size() / qsizetype{sizeof(float)};
        const std::size_t old = samples_.size();
        samples_.resize(old + static_cast<std::size_t>(whole));
        std::memcpy(samples_.data() + old, pending_.constData(),
                    static_cast<std::size_t>(whole) * sizeof(float));
        pending_.remove(0, whole * qsizetype{sizeof(float)});
    }

    QProcess parec_;
    QByteArray pending_;
    std::vector<float> samples_;
};
