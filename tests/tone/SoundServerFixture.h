// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A private sound server (PulseAudio or PipeWire) with a null sink, and a recorder of what that
// sink plays, for the end-to-end tone test and the tone benchmarks. Every wait is bounded; nothing
// sleeps blindly.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

// An environment variable set for one scope and put back as it was afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)) {
        qputenv(name_, value);
    }
    ~ScopedEnvironment() { qputenv(name_, saved_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};

// A sound server of its own for a test: PulseAudio, or PipeWire with its PulseAudio server
// and WirePlumber on a private session bus. Either plays into a null sink that is the default.
class PrivateSoundServer {
public:
    enum class Kind { PulseAudio, PipeWire };
    static constexpr const char* SinkName = "mnemora_null";

    explicit PrivateSoundServer(Kind kind = Kind::PulseAudio) : kind_(kind) {}
    ~PrivateSoundServer() { stop(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    Kind kind() const { return kind_; }
    QString name() const {
        return kind_ == Kind::PipeWire ? QStringLiteral("PipeWire") : QStringLiteral("PulseAudio");
    }

    // Starts the server and waits until it answers. Returns why it could not, or empty. On a
    // machine kept busy, PipeWire's three servers and their bus took more than 20 s to start
    // and take the null sink: the test would then be skipped.
    QString start(int timeoutMs = 60000) {
        const QStringList tools =
            kind_ == Kind::PipeWire
                ? QStringList{QStringLiteral("pipewire"),    QStringLiteral("pipewire-pulse"),
                              QStringLiteral("wireplumber"), QStringLiteral("dbus-run-session"),
                              QStringLiteral("pactl"),       QStringLiteral("parec")}
                : QStringList{QStringLiteral("pulseaudio"), QStringLiteral("pactl"),
                              QStringLiteral("parec")};
        for (const QString& tool : tools)
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return QStringLiteral("%1 is not installed").arg(tool);
        if (!dir_.isValid())
            return QStringLiteral("no temporary folder for the sound server");
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir_.path() + QStringLiteral("/state"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        // The server and everything it starts form a process group of their own, so that all
        // of it can be stopped at once.
        server_.setChildProcessModifier([] { setsid(); });
        if (kind_ == Kind::PipeWire) {
            // WirePlumber needs a session bus; the bus ends when the three servers do. The two
            // clients start once PipeWire's socket is there: on a busy machine a WirePlumber
            // that came first gave up, and without it no default sink was ever chosen.
            server_.start(QStringLiteral("dbus-run-session"),
                          {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("pipewire & "
                                          "while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do "
                                          "sleep 0.05; done; "
                                          "wireplumber & pipewire-pulse & wait")});
        } else {
            // As root the server needs all of these to run as a plain per-user one.
            server_.start(QStringLiteral("pulseaudio"),
                          {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("-n"),
                           QStringLiteral("--load=module-null-sink sink_name=%1")
                               .arg(QString::fromLatin1(SinkName)),
                           QStringLiteral("--load=module-native-protocol-unix")});
        }
        if (!server_.waitForStarted(timeoutMs))
            return name() + QStringLiteral(" did not start");

        QDeadlineTimer deadline(timeoutMs);
        const auto stopped = [this] {
            return name() + QStringLiteral(" stopped: ") +
                   QString::fromLocal8Bit(server_.readAll()).trimmed().split('\n').last();
        };
        while (!deadline.hasExpired() && !answers(deadline)) {
            if (server_.state() != QProcess::Running)
                return stopped();
            server_.waitForFinished(50); // returns at once if the server ends meanwhile
        }
        if (deadline.hasExpired())
            return name() + QStringLiteral(" did not answer in time");
        if (kind_ == Kind::PipeWire) {
            // PipeWire has no sink of its own here: the null sink is made and chosen.
            bool made = false;
            while (!deadline.hasExpired()) {
                if (!made)
                    made =
                        !pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=%1").arg(QString::fromLatin1(SinkName))})
                             .trimmed()
                             .isEmpty();
                pactl({QStringLiteral("set-default-sink"), QString::fromLatin1(SinkName)});
                if (pactl({QStringLiteral("get-default-sink")}).trimmed() ==
                    QString::fromLatin1(SinkName))
                    return {};
                if (server_.state() != QProcess::Running)
                    return stopped();
                server_.waitForFinished(50);
            }
            return QStringLiteral("PipeWire did not take the null sink in time (%1; default "
                                  "sink: %2; sinks: %3)")
                .arg(made ? QStringLiteral("made") : QStringLiteral("not made"),
                     pactl({QStringLiteral("get-default-sink")}).trimmed(),
                     pactl(
                         {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                         .simplified());
        }
        return {};
    }

    // Ends the server at once, as a crash would.
    void kill() { signalGroup(SIGKILL); }
    // Stops the server where it is, as a hang would, and lets it go on.
    void pause() { signalGroup(SIGSTOP); }
    void resume() { signalGroup(SIGCONT); }

    void stop() {
        if (server_.state() == QProcess::NotRunning)
            return;
        signalGroup(SIGTERM);
        if (!server_.waitForFinished(5000)) {
            signalGroup(SIGKILL);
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
    bool answers(const QDeadlineTimer& deadline) const {
        QProcess info;
        info.setProcessEnvironment(clientEnvironment());
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        return info.waitForFinished(static_cast<int>(deadline.remainingTime())) &&
               info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

    void signalGroup(int signal) {
        const qint64 pid = server_.processId();
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), signal);
    }

    Kind kind_;
    QTemporaryDir dir_;
    QProcess server_;
};

// Records the null sink's monitor as mono 32-bit float samples.
class MonitorRecorder {
public:
    static constexpr int Rate = 44100;

    explicit MonitorRecorder(const PrivateSoundServer& pulse)
        : MonitorRecorder(pulse.clientEnvironment(), pulse.monitorSource()) {}
    // `latencyMs` is how often the recording is delivered, and so how late it may be.
    MonitorRecorder(const QProcessEnvironment& env, const QString& source, int latencyMs = 10) {
        parec_.setProcessEnvironment(env);
        parec_.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=") + source, QStringLiteral("--raw"),
                      QStringLiteral("--format=float32le"), QStringLiteral("--channels=1"),
                      QStringLiteral("--rate=%1").arg(Rate),
                      QStringLiteral("--latency-msec=%1").arg(latencyMs)});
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

    // Takes what has arrived so far, without waiting.
    void takeAvailable() {
        if (parec_.bytesAvailable() > 0 || parec_.waitForReadyRead(0))
            take();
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
