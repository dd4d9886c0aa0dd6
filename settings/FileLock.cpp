// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's lock, on POSIX.
#include "settings/FileLock.h"

#include "settings/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

bool FileLock::acquire(const std::string& lockPath, std::chrono::milliseconds wait) {
    release();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (int movedAside = 0;;) {
        // Not a lock file of ours (a folder, a link, a FIFO, a device): never opened, since
        // opening a device can act on it. A link is removed, anything else kept under another
        // name, a few times at most should someone keep putting things there.
        struct stat there {};
        if (::lstat(lockPath.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            const int moved = S_ISLNK(there.st_mode)
                                  ? ::unlink(lockPath.c_str())
                                  : ::rename(lockPath.c_str(), freeNameBeside(lockPath).c_str());
            if (movedAside++ >= 3 || (moved != 0 && errno != ENOENT)) {
                return false;
            }
            continue;
        }
        const int fd =
            ::open(lockPath.c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0) {
            if ((errno == ELOOP || errno == EISDIR || errno == EEXIST) && movedAside < 3) {
                continue; // put there after the look above
            }
            return false;
        }
        struct stat mine {};
        if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode)) {
            ::close(fd);
            if (movedAside++ >= 3) {
                return false;
            }
            continue;
        }
        FileDescriptor file(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have removed the file after this one opened it: the lock
            // counts only on the file that still has the name.
            struct stat named {};
            if (::stat(lockPath.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
                mine.st_ino == named.st_ino) {
                fd_ = file.release();
                path_ = lockPath;
                return true;
            }
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void FileLock::release() {
    if (fd_ < 0) {
        return;
    }
    // Removed while still held, so that no one can lock this file after it is gone.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}
