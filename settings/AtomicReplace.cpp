// SPDX-FileCopyrightText: 2026 The Mnemora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file atomically, on POSIX.
#include "settings/AtomicReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string_view>

namespace {

// A new file beside path with a name of its own, created exclusively so that no other file,
// and no link planted there, is ever written through.
FileDescriptor createBeside(const std::string& path, std::string& created) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        FileDescriptor file(::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file.get() >= 0) {
            // Held while the file is written, so that a clean-up never takes it for one that a
            // stopped save left behind.
            static_cast<void>(::flock(file.get(), LOCK_EX | LOCK_NB));
            return file;
        }
        if (errno != EEXIST) {
            failWith(errno);
        }
    }
    failWith(EEXIST);
}

void flushFolder(const std::string& folder) {
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        static_cast<void>(::fsync(directory.get()));
    }
}

} // namespace

std::string writeBeside(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary;
    FileDescriptor file = createBeside(path, temporary);
    try {
        // The new file keeps the permissions the user gave the old one.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            static_cast<void>(::fchmod(file.get(), old.st_mode & 07777));
        }
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR) {
                failWith(errno);
            }
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (::fsync(file.get()) != 0) {
            failWith(errno);
        }
        file.close();
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

void replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const FileStamp& expected) {
    const std::string temporary = writeBeside(path, bytes);
    try {
        if (stampOf(path) != expected) {
            throw FileChanged("the file was replaced by another program while this one saved");
        }
        renameFile(temporary, path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename is durable only once the folder is flushed. The new file is in place already,
    // so a folder that cannot be flushed is no reason to report a failed save.
    flushFolder(folderOf(path));
}

void removeStaleTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".new-";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix)) {
            continue;
        }
        // A save of another program that is still running may be between creating its file and
        // locking it: only files of programs that ended (or of this one, which saves nothing
        // while it cleans up) are candidates.
        const std::string_view rest = name.substr(prefix.size()); // "<pid>-..."
        pid_t owner = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
        if (error != std::errc() || end == rest.data() + rest.size() || *end != '-' || owner <= 0 ||
            (owner != ::getpid() && (::kill(owner, 0) == 0 || errno != ESRCH))) {
            continue;
        }
        const std::string candidate = folder + "/" + std::string(name);
        const FileDescriptor file(::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // A save that is writing holds its file locked.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlink(candidate.c_str());
        }
    }
    ::closedir(dir);
}
