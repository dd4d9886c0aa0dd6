// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark driver: starts the game window and the floor window in turn, timing each
// from launch to its first frame and reading its resident memory two seconds later; lists the
// files that the game had mapped at its first frame and the floor had not.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Sample {
    double startupMs = 0;
    long rssKb = 0;
    double cpuMs = 0;            // CPU time of all its threads until the first frame
    std::set<std::string> files; // mapped at the first frame
};

// The files in a map list, but the program's own.
std::set<std::string> mappedFiles(const std::string& maps, const std::string& program) {
    std::set<std::string> files;
    std::istringstream lines(maps);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        if (path != program)
            files.insert(path);
    }
    return files;
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

Sample runOnce(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The read end may itself be descriptor 3, which dup2 then replaces.
        if (fds[0] != 3)
            close(fds[0]);
        dup2(fds[1], 3);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char byte = 0;
    Sample sample;
    if (read(fds[0], &byte, 1) == 1) {
        sample.startupMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::string maps;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\0')
            maps.push_back(c);
        char real[4096];
        sample.cpuMs = std::atof(maps.c_str()) / 1000.0;
        sample.files = mappedFiles(maps, realpath(program.c_str(), real) ? real : program);
        sleep(2);
        sample.rssKb = residentKb(pid);
    }
    close(fds[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return sample;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s GAME_WINDOW FLOOR_WINDOW [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
    struct Series {
        std::vector<double> ms, cpuMs, kb;
        std::map<std::string, int> files; // in how many runs each file was mapped
        int failed = 0;
        void add(const Sample& sample) {
            if (sample.startupMs <= 0) {
                ++failed; // ended before its first frame
                return;
            }
            ms.push_back(sample.startupMs);
            cpuMs.push_back(sample.cpuMs);
            kb.push_back(double(sample.rssKb));
            for (const std::string& file : sample.files)
                ++files[file];
        }
        // In at least half of the runs.
        bool mapped(const std::string& file) const {
            const auto found = files.find(file);
            return found != files.end() && 2 * std::size_t(found->second) >= ms.size();
        }
    } game, floor;
    runOnce(argv[1]); // warm the caches for both
    runOnce(argv[2]);
    for (int i = 0; i < runs; ++i) {
        game.add(runOnce(argv[1]));
        floor.add(runOnce(argv[2]));
    }
    if (game.ms.empty() || floor.ms.empty()) {
        std::printf("no first frame: game failed %d times, floor %d times\n", game.failed,
                    floor.failed);
        return 1;
    }
    const double g = median(game.ms), f = median(floor.ms);
    const double gc = median(game.cpuMs), fc = median(floor.cpuMs);
    const double gk = median(game.kb), fk = median(floor.kb);
    std::printf("first frame: game %.1f ms, floor %.1f ms, ratio %.3f (goal <= 1.05)\n", g, f,
                g / f);
    std::printf("CPU until then: game %.1f ms, floor %.1f ms, ratio %.3f\n", gc, fc, gc / fc);
    std::printf("resident 2 s later: game %.1f MB, floor %.1f MB, difference %.2f MB (goal <= 2)\n",
                gk / 1024, fk / 1024, (gk - fk) / 1024);
    if (game.failed + floor.failed > 0)
        std::printf("ended before the first frame: game %d times, floor %d times\n", game.failed,
                    floor.failed);
    for (const auto& [name, series] : {std::pair{"game ", &game}, std::pair{"floor", &floor}}) {
        std::printf("%s ms:", name);
        for (double ms : series->ms)
            std::printf(" %.0f", ms);
        std::printf("\n");
    }
    int extra = 0;
    for (const auto& entry : game.files) {
        if (!game.mapped(entry.first) || floor.mapped(entry.first))
            continue;
        std::printf("mapped at the first frame beyond the floor: %s\n", entry.first.c_str());
        ++extra;
    }
    if (extra == 0)
        std::printf("mapped at the first frame beyond the floor: nothing\n");
    return 0;
}
