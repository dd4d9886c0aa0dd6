// Times LoadSettings and SaveSettings of the main window on the real settings file with the
// game's full set of values (four settings and ten best results): the store plus the menu, pad
// and table work around it, with and without the flushes to disk. Run by hand:
//   bench_settings_form [iterations]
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

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double min, median, p95, max;
};

template <typename Work> Figures measure(int iterations, Work work) {
    std::vector<double> micros;
    for (int i = 0; i < iterations; ++i) {
        const auto start = Clock::now();
        work(i);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    return {micros.front(), micros[micros.size() / 2], micros[micros.size() * 95 / 100],
            micros.back()};
}

void report(const char* what, int iterations, const Figures& f) {
    std::printf("%-32s %6d runs  min %8.1f  median %8.1f  p95 %8.1f  max %8.1f  (microseconds)\n",
                what, iterations, f.min, f.median, f.p95, f.max);
}

} // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    std::string folder = (std::filesystem::temp_directory_path() / "mnemora-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/mnemora/settings.reg";
    bool flush = true;
    MainFormDevices devices{[] { return std::unique_ptr<MidiPort>(); },
                            [&] {
                                auto key = std::make_unique<RegFileKey>(path);
                                key->setFlushToDisk(flush);
                                return key;
                            }};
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
    flush = false;
    // The first score differs each time, so that every call saves.
    report("SaveSettings without the flushes", iterations, measure(iterations, [&](int i) {
               form.TopScores[1] = 1000 + i;
               form.SaveSettings();
           }));
    flush = true;
    const int flushed = std::max(10, iterations / 10);
    report("SaveSettings with the flushes", flushed, measure(flushed, [&](int i) {
               form.TopScores[1] = 100000 + i;
               form.SaveSettings();
           }));

    std::filesystem::remove_all(folder);
    return 0;
}
