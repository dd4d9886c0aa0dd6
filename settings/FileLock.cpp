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
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (int movedAside = 0; movedAside <= 3;) {
        // Not a lock file of ours (a folder, a link, a FIFO, a device): never opened, since
        // opening a device can act on it. A link is removed, anything else kept under another
        // name, a few times at most should someone keep putting things there.
        struct stat there {};
        if (::lstat(lockPath.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
            const int moved = S_ISLNK(there.st_mode)
                                  ? ::unlink(lockPath.c_str())
                                  : ::rename(lockPath.c_str(), freeNameBeside(lockPath).c_str());
            if (moved != 0 && errno != ENOENT) {
                return false;
            }
            ++movedAside;
            continue;
        }
        FileDescriptor file(
            ::open(lockPath.c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        if (file.get() < 0 && errno != ELOOP && errno != EISDIR && errno != EEXIST) {
            return false;
        }
        struct stat mine {};
        if (file.get() < 0 || ::fstat(file.get(), &mine) != 0 || !S_ISREG(mine.st_mode)) {
            ++movedAside; // put there after the look above
            continue;
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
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
        if ((errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return false;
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
