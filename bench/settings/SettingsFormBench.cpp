// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times LoadSettings and SaveSettings of the main window on the real settings file with the
// game's full set of values (four settings and ten best results): the store plus the menu, pad
// and table work around it, on disk with the flushes, and on a memory file system (/dev/shm),
// where the flushes cost nothing. Run by hand:
//   bench_settings_form [iterations]
#include "Timing.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "settings/RegFileKey.h"
#include "tone/MidiPort.h"

#include <QAction>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    std::string folder = (std::filesystem::temp_directory_path() / "mnemora-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string path = folder + "/mnemora/settings.reg";
    MainFormDevices devices{[] { return std::unique_ptr<MidiPort>(); },
                            [&] { return std::make_unique<RegFileKey>(path); }};
    tMainForm form(std::move(devices));
    form.mKeys->setChecked(true);
    for (std::size_t row = 1; row <= 10; ++row) {
        form.TopNames[row] = QStringLiteral("Játékos Árvíztűrő %1").arg(row);
        form.TopScores[row] = 100 - static_cast<int>(row);
    }
    form.SaveSettings();
    std::printf("settings file: %ju bytes, in %s\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)), folder.c_str());

    report("LoadSettings", iterations, measure(iterations, [&](int) { form.LoadSettings(); }));
    // The first score differs each time, so that every call saves.
    const int flushed = std::max(10, iterations / 10);
    report("SaveSettings with the flushes", flushed, measure(flushed, [&](int i) {
               form.TopScores[1] = 100000 + i;
               form.SaveSettings();
           }));
    std::filesystem::remove_all(folder);

    std::string memory = "/dev/shm/mnemora-bench-XXXXXX";
    if (::mkdtemp(memory.data()) != nullptr) {
        path = memory + "/mnemora/settings.reg";
        report("SaveSettings on /dev/shm", iterations, measure(iterations, [&](int i) {
                   form.TopScores[1] = 1000 + i;
                   form.SaveSettings();
               }));
        std::filesystem::remove_all(memory);
    }
    return 0;
}
