// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Times loading and saving the settings file with the game's full set of values (four settings
// and ten best results): on disk with its flushes, and on a memory file system (/dev/shm), where
// the flushes cost nothing. Run by hand:
//   bench_settings_store [iterations]
#include "Timing.h"
#include "settings/RegFileKey.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* KeyPath = "\\Software\\Mnemora";

// What LoadSettings asks of the store.
void load(const std::string& path) {
    RegFileKey key(path);
    if (!key.openKeyReadOnly(KeyPath)) {
        std::fprintf(stderr, "cannot open: %s\n", key.openError().c_str());
        std::exit(1);
    }
    int sum = key.readBool("Sound") + key.readBool("SoundDif") + key.readBool("Keys");
    if (key.getDataType("Speed") == RegType::Dword) {
        sum += key.readInteger("Speed");
    }
    std::size_t names = 0;
    for (int row = 1; row <= 10; ++row) {
        const std::string ctr = "Ctr" + std::to_string(row);
        const std::string name = "Name" + std::to_string(row);
        if (key.getDataType(ctr) == RegType::Dword && key.readInteger(ctr) > 0 &&
            key.valueExists(name)) {
            names += key.readString(name).size();
        }
    }
    key.closeKey();
    if (sum < 0 || names == 0) {
        std::exit(1);
    }
}

// What SaveSettings asks of the store; the first score differs each time so that it saves.
void save(const std::string& path, int round) {
    RegFileKey key(path);
    key.openKey(KeyPath, true);
    key.writeBool("Sound", true);
    key.writeBool("SoundDif", false);
    key.writeInteger("Speed", 2);
    key.writeBool("Keys", true);
    for (int row = 1; row <= 10; ++row) {
        key.writeString("Name" + std::to_string(row), "Játékos Árvíztűrő " + std::to_string(row));
        key.writeInteger("Ctr" + std::to_string(row), row == 1 ? 1000 + round : 100 - row);
    }
    key.closeKey();
}

} // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    std::string folder = (std::filesystem::temp_directory_path() / "mnemora-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = folder + "/mnemora/settings.reg";
    save(path, 0);
    std::printf("settings file: %ju bytes, in %s\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)), folder.c_str());

    report("load", iterations, measure(iterations, [&](int) { load(path); }));
    const int flushed = std::max(10, iterations / 10);
    report("save with the flushes", flushed, measure(flushed, [&](int i) { save(path, i + 1); }));
    std::filesystem::remove_all(folder);

    std::string memory = "/dev/shm/mnemora-bench-XXXXXX";
    if (::mkdtemp(memory.data()) != nullptr) {
        const std::string inMemory = memory + "/mnemora/settings.reg";
        report("save on /dev/shm", iterations,
               measure(iterations, [&](int i) { save(inMemory, i + 1); }));
        std::filesystem::remove_all(memory);
    }
    return 0;
}
