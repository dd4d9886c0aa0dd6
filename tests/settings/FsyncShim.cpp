// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A slow or stalling disk for a program it is preloaded into (LD_PRELOAD): every flush of a file
// or folder takes MNEMORA_FSYNC_DELAY_MS milliseconds longer, and with MNEMORA_FSYNC_STOP set
// the first flush of a regular file stops the whole process (SIGSTOP) until it is continued.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<bool> stopped{false};

void stall(int fd) {
    struct stat info {};
    if (std::getenv("MNEMORA_FSYNC_STOP") != nullptr && ::fstat(fd, &info) == 0 &&
        S_ISREG(info.st_mode) && !stopped.exchange(true)) {
        ::raise(SIGSTOP);
    }
    if (const char* delay = std::getenv("MNEMORA_FSYNC_DELAY_MS")) {
        const long ms = std::strtol(delay, nullptr, 10);
        timespec pause{ms / 1000, (ms % 1000) * 1000000};
        while (::nanosleep(&pause, &pause) != 0) {
        }
    }
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    stall(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    stall(fd);
    return real(fd);
}
