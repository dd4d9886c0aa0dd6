// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the results lost when several games, each with a new result, close at the same moment
// on a slow disk: every game is a child process running the real window and store, with a shim
// preloaded that makes each flush to disk slower. Run by hand:
//   bench_settings_concurrent <shim.so> [games 8] [rounds 5] [flush delay in ms 250]
// (the shim is tests/settings' mnemora_fsync_shim.so in the build folder).
#include "app/Application.h"
#include "app/MainForm.h"
#include "results/NameEntryDialog.h"
#include "settings/RegFileKey.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

QString playerName(int game) {
    return QStringLiteral("Játékos %1").arg(game);
}

// One game: loads, records its result, says so, and closes when told to.
int runGame(int argc, char** argv, int game) {
    Application app(argc, argv);
    ErrorBox::setMode(ErrorBox::Mode::StandardError);
    auto form = std::make_unique<tMainForm>();
    MainForm = form.get();
    form->Phase = gpGameOver;
    QTimer::singleShot(0, [game] {
        auto* box = qobject_cast<NameEntryDialog*>(QApplication::activeModalWidget());
        if (box == nullptr)
            std::exit(2);
        box->nameEdit()->setText(playerName(game));
        box->okButton()->click();
    });
    form->RecordResult(game);
    form->Phase = gpIdle;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    int go = std::getchar();
    static_cast<void>(go);
    form->close();
    form.reset();
    MainForm = nullptr;
    return 0;
}

// The names of the stored rows.
QStringList storedNames(const QString& path) {
    RegFileKey key(path.toStdString());
    QStringList names;
    if (!key.openKeyReadOnly("\\Software\\Mnemora"))
        return names;
    for (int row = 1; row <= 10; ++row) {
        const std::string name = "Name" + std::to_string(row);
        if (key.valueExists(name))
            names << QString::fromStdString(key.readString(name));
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && std::string(argv[1]) == "--game")
        return runGame(argc, argv, std::atoi(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <shim.so> [games] [rounds] [flush delay ms]\n", argv[0]);
        return 1;
    }
    const QString shim = QString::fromLocal8Bit(argv[1]);
    const int games = argc > 2 ? std::atoi(argv[2]) : 8;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const QString delay = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("250");
    if (games < 1 || games > 10) {
        std::fprintf(stderr, "1 to 10 games, so that every result fits in the table\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    int lostInAll = 0;
    for (int round = 1; round <= rounds; ++round) {
        QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("LD_PRELOAD"), shim);
        environment.insert(QStringLiteral("MNEMORA_FSYNC_DELAY_MS"), delay);
        std::vector<std::unique_ptr<QProcess>> children;
        for (int game = 1; game <= games; ++game) {
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(environment);
            child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--game"), QString::number(game)});
            children.push_back(std::move(child));
        }
        for (auto& child : children) {
            while (!child->canReadLine() && child->state() != QProcess::NotRunning)
                child->waitForReadyRead(100);
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto& child : children)
            child->write("g");
        for (auto& child : children) {
            child->closeWriteChannel();
            child->waitForFinished(-1);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const QStringList names =
            storedNames(config.path() + QStringLiteral("/mnemora/settings.reg"));
        int lost = 0;
        for (int game = 1; game <= games; ++game)
            lost += names.contains(playerName(game)) ? 0 : 1;
        lostInAll += lost;
        std::printf("round %d: %d of %d results lost, all closed in %.1f s\n", round, lost, games,
                    seconds);
        std::fflush(stdout);
    }
    std::printf("%d games closing together, flushes %s ms slower: %d of %d results lost\n", games,
                qPrintable(delay), lostInAll, games * rounds);
    return 0;
}
