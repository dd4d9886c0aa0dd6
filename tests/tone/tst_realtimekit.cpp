// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time priority request, made to a stand-in RealtimeKit service on a private bus: what
// is asked, the service's ceiling, the processor-time bound it requires, and the ways it fails.
#include "tone/RealtimeKit.h"
#include "tone/SoundServerFixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr const char* ServiceName = "org.freedesktop.RealtimeKit1";
constexpr const char* ObjectPath = "/org/freedesktop/RealtimeKit1";

// A message bus of the test's own, which the process takes for the system bus.
class PrivateBus {
public:
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }

    // The bus's address, or empty with the reason in `whyNot`.
    QString start(QString& whyNot) {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            whyNot = QStringLiteral("dbus-daemon is not installed");
            return {};
        }
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        QDeadlineTimer deadline(10000);
        while (!daemon_.canReadLine() && !deadline.hasExpired() &&
               daemon_.state() != QProcess::NotRunning)
            daemon_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        const QString address = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
        if (address.isEmpty())
            whyNot = QStringLiteral("dbus-daemon gave no address");
        return address;
    }

private:
    QProcess daemon_;
};

// Answers as RealtimeKit does, and keeps what it was asked.
class FakeRealtimeKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)

public:
    enum class Answer { Grant, Refuse, Never };

    int ceiling = 20;
    qlonglong timeLimitUs = 200000;
    Answer answer = Answer::Grant;
    QList<QPair<qulonglong, uint>> requests;

    int maxRealtimePriority() const { return ceiling; }
    qlonglong rtTimeUSecMax() const { return timeLimitUs; }

public slots:
    void MakeThreadRealtime(qulonglong thread, uint priority) {
        requests.append({thread, priority});
        if (answer == Answer::Refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Operation not permitted"));
        else if (answer == Answer::Never)
            setDelayedReply(true); // and never sent
    }
};

// Runs the request on a thread of its own while the test's event loop serves the stand-in.
bool requestServed(pid_t& thread, int priority, std::chrono::milliseconds timeout) {
    std::atomic<bool> done = false;
    bool granted = false;
    std::thread requester([&] {
        thread = gettid();
        granted = RealtimeKit::makeThreadRealtime(thread, priority, timeout);
        done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    requester.join();
    return granted;
}

} // namespace

class TestRealtimeKit : public QObject {
    Q_OBJECT

    // libdbus reads the system bus's address once per process, so one bus serves every case.
    PrivateBus bus_;
    QString address_;
    std::unique_ptr<ScopedEnvironment> systemBus_;
    static constexpr const char* ConnectionName = "fake-rtkit";

private slots:
    void initTestCase() {
        QString whyNot;
        address_ = bus_.start(whyNot);
        if (address_.isEmpty())
            QSKIP(qPrintable(whyNot));
        systemBus_ =
            std::make_unique<ScopedEnvironment>("DBUS_SYSTEM_BUS_ADDRESS", address_.toLocal8Bit());
        QVERIFY(QDBusConnection::connectToBus(address_, QString::fromLatin1(ConnectionName))
                    .isConnected());
    }
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QString::fromLatin1(ConnectionName));
    }

    void requestReachesTheService_data() {
        QTest::addColumn<int>("ceiling");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<uint>("priorityAsked");

        using A = FakeRealtimeKit::Answer;
        QTest::newRow("granted below the ceiling") << 20 << int(A::Grant) << true << 10u;
        QTest::newRow("lowered to the ceiling") << 5 << int(A::Grant) << true << 5u;
        QTest::newRow("refused") << 20 << int(A::Refuse) << false << 10u;
        QTest::newRow("never answered") << 20 << int(A::Never) << false << 10u;
    }
    void requestReachesTheService() {
        QFETCH(int, ceiling);
        QFETCH(int, answer);
        QFETCH(bool, granted);
        QFETCH(uint, priorityAsked);

        QDBusConnection connection(QString::fromLatin1(ConnectionName));
        FakeRealtimeKit service;
        service.ceiling = ceiling;
        service.answer = static_cast<FakeRealtimeKit::Answer>(answer);
        QVERIFY(connection.registerObject(QString::fromLatin1(ObjectPath), &service,
                                          QDBusConnection::ExportAllSlots |
                                              QDBusConnection::ExportAllProperties));
        QVERIFY(connection.registerService(QString::fromLatin1(ServiceName)));
        const auto unregister = qScopeGuard([&connection] {
            connection.unregisterService(QString::fromLatin1(ServiceName));
            connection.unregisterObject(QString::fromLatin1(ObjectPath));
        });

        pid_t thread = 0;
        QCOMPARE(requestServed(thread, 10, std::chrono::milliseconds(500)), granted);
        QCOMPARE(service.requests.size(), 1);
        QCOMPARE(service.requests.front().first, qulonglong(thread));
        QCOMPARE(service.requests.front().second, priorityAsked);
        // The service grants nothing to a process whose real-time threads may run unbounded.
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_RTTIME, &limit), 0);
        QVERIFY(limit.rlim_max != RLIM_INFINITY);
        QVERIFY(limit.rlim_max <= rlim_t(service.timeLimitUs));
        QVERIFY(limit.rlim_cur <= limit.rlim_max);
    }

    // A bus without the service (no rtkit installed) answers at once, and nothing is granted.
    void noServiceMeansNoPriority() {
        pid_t thread = 0;
        QVERIFY(!requestServed(thread, 10, std::chrono::milliseconds(2000)));
    }
};

QTEST_GUILESS_MAIN(TestRealtimeKit)
#include "tst_realtimekit.moc"
