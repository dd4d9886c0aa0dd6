// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The lock that one reading of the settings file and the save after it hold, on POSIX.
#pragma once

#include <chrono>
#include <string>

// An exclusive advisory lock (flock) on a lock file. The holder removes the lock file before it
// lets go, so that none stays behind; one who waited on a removed file tries again on the new
// one.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file (mode 0600) if need be and waits at most `wait` for the lock. False
    // when it is held elsewhere all that time or the lock file cannot be made. Whatever else
    // has the lock file's name (a folder, a link, a FIFO) is moved aside first, to
    // "<lockPath>.moved-<n>" (a link is removed), so that no one can turn the lock off by
    // putting something there.
    bool acquire(const std::string& lockPath, std::chrono::milliseconds wait);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};
