// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loading large settings files: 20,000 values in the game's key, 20,000 keys, and files just
// under the 64 MiB limit, UTF-8 with LF line ends, holding long folded hex values, many small
// strings, many small dwords or many small keys; and one just over the limit, which is refused.
// For each, the store's load and save in a process of their own (time, peak resident memory and
// that peak above what the process held before), then LoadSettings through the main window
// (time). Run by hand:
//   bench_settings_large [iterations]
// Saves flush to disk as the game's do: run with TMPDIR on a memory file system (/dev/shm) to
// measure the rest of their work.
#include "Timing.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "settings/RegFileKey.h"
#include "tone/MidiPort.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* KeyPath = "\\Software\\Mnemora";
const std::string GameKey = "HKEY_CURRENT_USER\\Software\\Mnemora";

struct Shape {
    const char* name;
    std::string path;
};

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void addSettings(RegKey& key) {
    key.values.add({"Sound", 4, dwordData(0)});
    key.values.add({"Speed", 4, dwordData(2)});
    key.values.add({"Ctr1", 4, dwordData(30)});
    key.values.add({"Name1", 1, stringData("Anna")});
}

// 20,000 distinct values beside the game's own, as the game writes the file (UTF-16).
void writeManyValues(const std::string& path) {
    RegFile file;
    RegKey& key = file.addKey(GameKey);
    addSettings(key);
    // Appended rather than "Extra" + std::to_string(i), which GCC 12 at -O3 takes for an
    // overlapping copy (-Wrestrict).
    const auto numbered = [](std::string text, int i) { return text += std::to_string(i); };
    for (int i = 0; i < 20000; ++i) {
        key.values.add({numbered("Extra", i), 1, stringData(numbered("v", i))});
    }
    writeBytes(path, file.serialize());
}

// 20,000 keys of one value each, then the game's key.
void writeManyKeys(const std::string& path) {
    RegFile file;
    for (int i = 0; i < 20000; ++i) {
        file.addKey("HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(i))
            .values.add({"Value", 4, dwordData(i)});
    }
    addSettings(file.addKey(GameKey));
    writeBytes(path, file.serialize());
}

// UTF-8 with LF line ends, as a user's tool might write it, of up to LargeBytes: the game's
// settings, then lines from `line` (numbered from 0) while they fit. A save of such a file
// writes the game's key alone, since regedit's form of the whole would pass the limit.
constexpr std::size_t LargeBytes = RegFileKey::MaxFileBytes - 1024;

template <typename Line>
void writeLarge(const std::string& path, const std::string& key, Line line) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[" + GameKey + "]\n";
    text += "\"Sound\"=dword:00000000\n\"Ctr1\"=dword:0000001e\n\"Name1\"=\"Anna\"\n\n";
    text += "[" + key + "]\n";
    text.reserve(LargeBytes);
    std::string next;
    for (int i = 0;; ++i) {
        next.clear();
        line(next, i);
        if (text.size() + next.size() > LargeBytes) {
            break;
        }
        text += next;
    }
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Values of 1,000,000 bytes each in hex, folded over lines of 25 bytes as regedit does.
void writeLongHex(const std::string& path) {
    static constexpr char Digits[] = "0123456789abcdef";
    writeLarge(path, GameKey + "\\Blobs", [](std::string& text, int v) {
        text += "\"Blob" + std::to_string(v) + "\"=hex:";
        for (int b = 0; b < 1000000; ++b) {
            const auto byte = static_cast<unsigned>((b * 7 + v) & 0xFF);
            text += Digits[byte >> 4];
            text += Digits[byte & 0xF];
            if (b + 1 < 1000000) {
                text += ',';
                if (b % 25 == 24) {
                    text += "\\\n  ";
                }
            }
        }
        text += '\n';
    });
}

// Short names with short texts: "S0000042"="v42".
void writeSmallStrings(const std::string& path) {
    writeLarge(path, "HKEY_CURRENT_USER\\Software\\Other", [](std::string& text, int i) {
        char line[64];
        std::snprintf(line, sizeof line, "\"S%07d\"=\"v%d\"\n", i, i);
        text += line;
    });
}

// Short names with numbers: "D0000042"=dword:0000002a.
void writeSmallDwords(const std::string& path) {
    writeLarge(path, "HKEY_CURRENT_USER\\Software\\Other", [](std::string& text, int i) {
        char line[64];
        std::snprintf(line, sizeof line, "\"D%07d\"=dword:%08x\n", i, static_cast<unsigned>(i));
        text += line;
    });
}

// Keys of one value each: [HKEY_CURRENT_USER\Software\Other\K0000042] "V"=dword:0000002a.
void writeSmallKeys(const std::string& path) {
    writeLarge(path, "HKEY_CURRENT_USER\\Software\\Other", [](std::string& text, int i) {
        char lines[96];
        std::snprintf(lines, sizeof lines,
                      "\n[HKEY_CURRENT_USER\\Software\\Other\\K%07d]\n\"V\"=dword:%08x\n", i,
                      static_cast<unsigned>(i));
        text += lines;
    });
}

// A line of /proc/self/status in kB: VmHWM the peak resident memory, VmRSS the current.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::string_view(field).size());
        }
    }
    return -1;
}

// A file just over the limit: refused before it is read.
void writeOverTheLimit(const std::string& path) {
    writeBytes(path, std::vector<std::uint8_t>(RegFileKey::MaxFileBytes + 1, ' '));
}

// What LoadSettings asks of the store; a file over the limit must be refused.
void load(const std::string& path) {
    RegFileKey key(path);
    const bool opened = key.openKeyReadOnly(KeyPath);
    if (std::filesystem::file_size(path) > RegFileKey::MaxFileBytes) {
        if (opened || key.openError().find("larger than") == std::string::npos) {
            std::fprintf(stderr, "not refused: %s\n", key.openError().c_str());
            std::exit(1);
        }
        return;
    }
    if (!opened) {
        std::fprintf(stderr, "cannot open: %s\n", key.openError().c_str());
        std::exit(1);
    }
    for (const char* name : {"Sound", "SoundDif", "Speed", "Keys"}) {
        static_cast<void>(key.getDataType(name));
    }
    for (int row = 1; row <= 10; ++row) {
        if (key.getDataType("Ctr" + std::to_string(row)) == RegType::Dword &&
            key.readInteger("Ctr" + std::to_string(row)) > 0) {
            static_cast<void>(key.readString("Name" + std::to_string(row)));
        }
    }
    key.closeKey();
}

// What SaveSettings asks: the file read again, the game's values written, the file replaced.
void save(const std::string& path, int round) {
    RegFileKey key(path);
    key.openKey(KeyPath, true);
    key.writeBool("Sound", round % 2 == 0);
    key.writeInteger("Speed", 2);
    key.writeString("Name1", "Anna");
    key.writeInteger("Ctr1", 30 + round);
    key.closeKey();
}

struct ChildFigures {
    double millis;
    long peakAboveStartKb;
    long peakKb;
};

// Runs this program again to load or save one file, so that its peak memory is the work's own
// and no memory of this process is counted or reused; it prints its figures.
ChildFigures inChild(const char* work, const std::string& path) {
    const std::string command =
        "/proc/" + std::to_string(::getpid()) + "/exe " + work + " '" + path + "'";
    FILE* child = ::popen(command.c_str(), "r");
    ChildFigures figures{-1, -1, -1};
    if (child == nullptr || std::fscanf(child, "%lf %ld %ld", &figures.millis,
                                        &figures.peakAboveStartKb, &figures.peakKb) != 3) {
        std::fprintf(stderr, "the child for %s failed\n", work);
    }
    if (child != nullptr) {
        ::pclose(child);
    }
    return figures;
}

int runChild(const std::string& work, const std::string& path) {
    const long before = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    if (work == "--load") {
        load(path);
    } else {
        save(path, 1);
    }
    const double millis =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%f %ld %ld\n", millis, statusKb("VmHWM:") - before, statusKb("VmHWM:"));
    return 0;
}

void reportChildren(const char* what, const std::vector<ChildFigures>& runs, double sizeMb) {
    std::vector<double> millis;
    long peak = 0;
    long peakResident = 0;
    for (const ChildFigures& f : runs) {
        millis.push_back(f.millis);
        peak = std::max(peak, f.peakAboveStartKb);
        peakResident = std::max(peakResident, f.peakKb);
    }
    std::sort(millis.begin(), millis.end());
    std::printf("  %-28s min %9.1f  median %9.1f  max %9.1f ms   peak resident %7.1f MB, "
                "+%7.1f MB (%.2f x the file)\n",
                what, millis.front(), millis[millis.size() / 2], millis.back(),
                peakResident / 1024.0, peak / 1024.0, peak / 1024.0 / sizeMb);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && argv[1][0] == '-') {
        return runChild(argv[1], argv[2]);
    }
    const int iterations = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    std::string folder = (std::filesystem::temp_directory_path() / "mnemora-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<Shape> shapes{{"20,000 values", folder + "/values/settings.reg"},
                              {"20,000 keys", folder + "/keys/settings.reg"},
                              {"64 MiB of long hex values", folder + "/hex/settings.reg"},
                              {"64 MiB of small strings", folder + "/strings/settings.reg"},
                              {"64 MiB of small dwords", folder + "/dwords/settings.reg"},
                              {"64 MiB of small keys", folder + "/smallkeys/settings.reg"},
                              {"64 MiB + 1 byte (refused)", folder + "/over/settings.reg"}};
    for (const Shape& shape : shapes) {
        std::filesystem::create_directories(std::filesystem::path(shape.path).parent_path());
    }
    writeManyValues(shapes[0].path);
    writeManyKeys(shapes[1].path);
    writeLongHex(shapes[2].path);
    writeSmallStrings(shapes[3].path);
    writeSmallDwords(shapes[4].path);
    writeSmallKeys(shapes[5].path);
    writeOverTheLimit(shapes[6].path);

    std::printf("store alone, each run in a process of its own:\n");
    for (const Shape& shape : shapes) {
        const double sizeMb = static_cast<double>(std::filesystem::file_size(shape.path)) / 1048576;
        std::printf("%s: %.2f MB\n", shape.name, sizeMb);
        std::vector<ChildFigures> loads;
        std::vector<ChildFigures> saves;
        for (int i = 0; i < iterations; ++i) {
            loads.push_back(inChild("--load", shape.path));
        }
        // Each save on a fresh copy, so that every one meets the shape as it was made.
        const std::string copy = shape.path + ".copy";
        for (int i = 0; i < iterations; ++i) {
            std::filesystem::copy_file(shape.path, copy,
                                       std::filesystem::copy_options::overwrite_existing);
            saves.push_back(inChild("--save", copy));
        }
        reportChildren("load", loads, sizeMb);
        reportChildren("save", saves, sizeMb);
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // What a save at the window's end reports (a large file's other keys set aside) must not
    // wait for a box that nobody answers.
    ErrorBox::setSink([](const QString&) {});
    std::printf("LoadSettings through the main window:\n");
    for (const Shape& shape : shapes) {
        std::string path = shape.path;
        MainFormDevices devices{[] { return std::unique_ptr<MidiPort>(); },
                                [&] { return std::make_unique<RegFileKey>(path); }};
        tMainForm form(std::move(devices));
        // The file over the limit is reported, as the game reports it.
        report(shape.name, iterations, measure(iterations, [&](int) {
                   try {
                       form.LoadSettings();
                   } catch (const RegistryError&) {
                   }
               }));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
