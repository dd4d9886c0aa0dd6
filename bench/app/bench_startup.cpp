// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark driver: starts the game window and the floor window in turn, timing each
// from launch to its first frame and reading its resident memory two seconds later.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Sample {
    double startupMs = 0;
    long rssKb = 0;
};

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
    std::vector<double> gameMs, floorMs, gameKb, floorKb;
    runOnce(argv[1]); // warm the caches for both
    runOnce(argv[2]);
    for (int i = 0; i < runs; ++i) {
        const Sample game = runOnce(argv[1]);
        const Sample floor = runOnce(argv[2]);
        gameMs.push_back(game.startupMs);
        gameKb.push_back(double(game.rssKb));
        floorMs.push_back(floor.startupMs);
        floorKb.push_back(double(floor.rssKb));
    }
    const double g = median(gameMs), f = median(floorMs);
    const double gk = median(gameKb), fk = median(floorKb);
    std::printf("first frame: game %.1f ms, floor %.1f ms, ratio %.3f (goal <= 1.15)\n", g, f,
                g / f);
    std::printf("resident 2 s later: game %.1f MB, floor %.1f MB, difference %.1f MB (goal <= 8)\n",
                gk / 1024, fk / 1024, (gk - fk) / 1024);
    return 0;
}
